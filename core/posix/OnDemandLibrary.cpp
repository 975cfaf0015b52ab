/*
 * Loads a shared library at run time and finds its functions by name; a missing library or
 * function raises ELibraryMissing with the loader's own text.
 */
#include "OnDemandLibrary.h"

#include <dlfcn.h>

namespace zelvo {

namespace {

QString LastLoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

TOnDemandLibrary::TOnDemandLibrary(const char* ASoname)
    : FSoname(ASoname), FHandle(dlopen(ASoname, RTLD_NOW | RTLD_LOCAL))
{
    if (!FHandle)
        throw ELibraryMissing(
            QStringLiteral("%1 cannot be loaded: %2").arg(QLatin1String(ASoname), LastLoaderError()));
}

void* TOnDemandLibrary::Symbol(const char* AName) const
{
    // Drops any older error, so that the text reported below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(FHandle, AName);
    if (!symbol)
        throw ELibraryMissing(QStringLiteral("%1 has no function %2: %3")
                                  .arg(QLatin1String(FSoname), QLatin1String(AName), LastLoaderError()));
    return symbol;
}

} // namespace zelvo
