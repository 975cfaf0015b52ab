#pragma once

#include "Exceptions.h"

namespace zelvo {

// A system library opened when it is first needed instead of at program start. libcurl and
// libcups each bring some thirty libraries of their own (TLS, Kerberos, LDAP, Avahi); loading
// and relocating them took a tenth of the time to the first window, for calls that come later.
// libsqlite3, libzip and libqrencode, linked, took two milliseconds of it before the program's
// first line ran. The library stays loaded until the program ends.
// The file name of a system library on this system: the soname on Linux, the DLL's name in the
// program folder on Windows.
constexpr const char* SystemLibrary([[maybe_unused]] const char* ALinuxName,
                                    [[maybe_unused]] const char* AWindowsName)
{
#ifdef Q_OS_WIN
    return AWindowsName;
#else
    return ALinuxName;
#endif
}

class TOnDemandLibrary
{
public:
    // Raises ELibraryMissing when the library cannot be opened. On Windows only the program
    // folder is searched, for the library and for the libraries it needs.
    explicit TOnDemandLibrary(const char* ASoname);

    // The function of that name; raises ELibraryMissing when the library lacks it.
    template <typename TFunction> TFunction* Function(const char* AName) const
    {
        return reinterpret_cast<TFunction*>(Symbol(AName));
    }
    // Sets AFunction to the function of that name, typed as the pointer it is given.
    template <typename TFunction> void Bind(TFunction*& AFunction, const char* AName) const
    {
        AFunction = Function<TFunction>(AName);
    }

private:
    void* Symbol(const char* AName) const;

    const char* FSoname;
    void* FHandle;
};

// The table of functions ABind(library, table) fills from the library ASoname, loaded and filled
// at the first call, from any thread; each caller's binder (a lambda of its own) has a table of its
// own. Raises ELibraryMissing as TOnDemandLibrary does.
template <typename TTable, typename TBind> const TTable& OnDemandTable(const char* ASoname, TBind ABind)
{
    // Function-local statics are initialised once even when threads race to them.
    static const TTable table = [&] {
        static const TOnDemandLibrary library(ASoname);
        TTable filled{};
        ABind(library, filled);
        return filled;
    }();
    return table;
}

class ELibraryMissing : public Exception
{
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("ELibraryMissing"); }
};

} // namespace zelvo
