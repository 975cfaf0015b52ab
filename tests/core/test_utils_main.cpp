#include "EndWorkerThreads.h"
#include "OrvelFileUtils.h"
#include "UnitInit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The core units run once around all tests, in temporary folders so that no
// test touches the real documents folder.
class CoreUnitsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        FTemp = std::make_unique<QTemporaryDir>();
        zelvo::SetProgramLocation({FTemp->filePath(QStringLiteral("zelvo")),
                                   FTemp->filePath(QStringLiteral("docs")), QStringList()});
        zelvo::InitUnits();
    }
    void TearDown() override
    {
        zelvo::FinalizeUnits();
        FTemp.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> FTemp;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CoreUnitsEnvironment);
    const int result = RUN_ALL_TESTS();
    zelvo::test::EndWorkerThreads();
    return result;
}
