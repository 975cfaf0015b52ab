// The login and activation tests start and end the program's units in each
// test (a run of the program), inside one application object.

#include "ProgramUnits.h"
#include "TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelvo::TApplication app(argc, argv);
    // Tests close windows; that must not end the application.
    app.setQuitOnLastWindowClosed(false);
    zelvo::RegisterProgramUnits();
    return RUN_ALL_TESTS();
}
