// The update frame tests start and end the program's units in each test,
// inside one application object.

#include "ProgramUnits.h"
#include "TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelvo::TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    zelvo::RegisterProgramUnits();
    return RUN_ALL_TESTS();
}
