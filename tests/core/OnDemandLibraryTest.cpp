/*
 * Opens a shared library at run time and takes functions from it by name, with zlib as the library
 * that is there. The tests go from one looked-up function, through a table of functions filled
 * once for all callers, to the error thrown when the library or the function is absent.
 */
#include "OnDemandLibrary.h"

#include <gtest/gtest.h>

using namespace zelvo;

namespace {

constexpr const char* kZlib = SystemLibrary("libz.so.1", "zlib1.dll");

TEST(OnDemandLibrary, CallsAFunctionOfALibraryOpenedLate)
{
    const TOnDemandLibrary z(kZlib);
    const auto version = z.Function<const char*()>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_STRNE(version(), "");
}

struct TZlibTable
{
    const char* (*version)() = nullptr;
};

int GZlibBinds = 0;

const TZlibTable& Zlib()
{
    return OnDemandTable<TZlibTable>(kZlib, [](const TOnDemandLibrary& z, TZlibTable& table) {
        // Counts the fillings: were the table bound again at the second Zlib() call, this would
        // stand at 2.
        ++GZlibBinds;
        z.Bind(table.version, "zlibVersion");
    });
}

TEST(OnDemandLibrary, ATableIsFilledAtItsFirstUseOnly)
{
    const TZlibTable& first = Zlib();
    const TZlibTable& second = Zlib();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(GZlibBinds, 1);
    ASSERT_NE(first.version, nullptr);
    EXPECT_STRNE(first.version(), "");
}

TEST(OnDemandLibrary, AMissingLibraryOrFunctionIsNamedInTheError)
{
    struct Case
    {
        const char* Soname;
        const char* Function;
        const char* Named;
    };
    const Case cases[] = {
        {"libzelvo-not-installed.so.9", nullptr, "libzelvo-not-installed.so.9"},
        {kZlib, "zelvoNoSuchFunction", "zelvoNoSuchFunction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Named);
        try {
            const TOnDemandLibrary library(c.Soname);
            // A null Function marks the case in which the constructor has to throw already.
            if (c.Function)
                library.Function<void()>(c.Function);
            ADD_FAILURE() << "no error";
        } catch (const ELibraryMissing& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.Named))) << e.what();
        }
    }
}

} // namespace
