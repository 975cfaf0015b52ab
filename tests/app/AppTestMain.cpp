// The window tests run inside the program's application object with the
// program's units started, documents in a temporary folder.

#include "EndWorkerThreads.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "ProgramUnits.h"
#include "TApplication.h"
#include "UnitInit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelvo::TApplication app(argc, argv);
    // Tests close windows; that must not end the application.
    app.setQuitOnLastWindowClosed(false);
    QTemporaryDir documents;
    zelvo::TProgramLocation location;
    location.DocumentsDir = documents.path();
    zelvo::SetProgramLocation(location);
    zelvo::RegisterProgramUnits();
    zelvo::InitUnits();
    const int result = RUN_ALL_TESTS();
    // Work the windows handed to the task pool (the printer query) ends before the units go.
    zelvo::test::EndWorkerThreads();
    zelvo::FinalizeUnits();
    return result;
}
