// The shell tests run inside the program's application object with the core
// units started as the program starts them, documents in a temporary folder.

#include "EndWorkerThreads.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "TApplication.h"
#include "UnitInit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zelvo::TApplication app(argc, argv);
    QTemporaryDir documents;
    zelvo::TProgramLocation location;
    location.DocumentsDir = documents.path();
    zelvo::SetProgramLocation(location);
    zelvo::RegisterUnit(zelvo::TUnit::OrvelFMXUtils, zelvo::InitOrvelFMXUtils, zelvo::FinalOrvelFMXUtils);
    zelvo::RegisterUnit(zelvo::TUnit::OrvelThreading, zelvo::InitOrvelThreading, zelvo::FinalOrvelThreading);
    zelvo::InitUnits();
    const int result = RUN_ALL_TESTS();
    zelvo::test::EndWorkerThreads();
    zelvo::FinalizeUnits();
    return result;
}
