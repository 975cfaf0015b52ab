// Test programs whose tests each start and end the program's units (a run of the
// program) inside one application object: login, activation, ticket work and the
// update frame.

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
