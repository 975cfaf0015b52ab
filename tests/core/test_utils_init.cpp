/*
 * Runs the start-up and shutdown sequence of the program's units repeatedly and checks its order,
 * its behaviour on errors and the global objects it creates. A test registers callbacks with
 * RegisterUnit, calls InitUnits and looks at the globals or at files in the documents folder;
 * FinalizeUnits then undoes the run in reverse order. Registrations and globals are shared by the
 * whole process, so the fixture puts the real ones back after each test. The last tests use the
 * initialised units to run the generator of encoded constants.
 */
#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "UnitInit.h"
#include "test_utils_support.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace zelvo;
using zelvo::testing::ReadFile;
using zelvo::testing::TempProgramTest;
using zelvo::testing::WriteFile;

namespace {

// Each test runs the whole sequence again inside its own folders; the
// environment's run is finalised first and restored afterwards.
class UtilsUnitSequence : public TempProgramTest
{
protected:
    void SetUp() override
    {
        TempProgramTest::SetUp();
        FinalizeUnits();
    }
    void TearDown() override
    {
        // Finalising comes before the registrations are replaced. Callbacks that capture a local
        // of the test body must be finalised in that body, because the local is gone by the time
        // this runs.
        FinalizeUnits();
        // Empty functions take the place of the test callbacks, whose captured references no
        // longer point to anything. The two core units get their real functions back.
        for (TUnit u : {TUnit::OrvelFMXUtils, TUnit::OrvelDBUtils, TUnit::OrvelThreading, TUnit::OrvelDMUtils,
                        TUnit::DataModuleU, TUnit::PirkoMainU})
            RegisterUnit(u, {}, {});
        RegisterUnit(TUnit::OrvelFileUtils, InitOrvelFileUtils, FinalizeOrvelFileUtils);
        RegisterUnit(TUnit::OrvelUtils, InitOrvelUtils, FinalizeOrvelUtils);
        TempProgramTest::TearDown();
        InitUnits();
    }
};

TEST_F(UtilsUnitSequence, RunsInUnitOrderAndFinalisesInReverse)
{
    QStringList trace;
    // The trace is captured by reference to collect entries from all callbacks, but the name by
    // value, as the callback runs after the argument has gone.
    const auto reg = [&trace](TUnit AUnit, const QString& AName) {
        RegisterUnit(
            AUnit, [&trace, AName] { trace << QStringLiteral("init ") + AName; },
            [&trace, AName] { trace << QStringLiteral("final ") + AName; });
    };
    // Registered out of order on purpose.
    reg(TUnit::PirkoMainU, QStringLiteral("PirkoMainU"));
    reg(TUnit::OrvelFMXUtils, QStringLiteral("OrvelFMXUtils"));
    reg(TUnit::OrvelDMUtils, QStringLiteral("OrvelDMUtils"));
    // These entries also record which globals exist at that moment: stLog is not there yet when
    // OrvelThreading starts, while DataModuleU finds stIni at its start and still has stLog at its
    // end.
    RegisterUnit(
        TUnit::OrvelThreading,
        [&trace] { trace << QStringLiteral("init OrvelThreading stLog=") + (stLog ? "1" : "0"); },
        [&trace] { trace << QStringLiteral("final OrvelThreading"); });
    RegisterUnit(
        TUnit::DataModuleU,
        [&trace] { trace << QStringLiteral("init DataModuleU stIni=") + (stIni ? "1" : "0"); },
        [&trace] { trace << QStringLiteral("final DataModuleU stLog=") + (stLog ? "1" : "0"); });

    InitUnits();
    InitUnits(); // each unit once
    FinalizeUnits();
    EXPECT_EQ(trace, (QStringList{"init OrvelFMXUtils", "init OrvelThreading stLog=0", "init OrvelDMUtils",
                                  "init DataModuleU stIni=1", "init PirkoMainU", "final PirkoMainU",
                                  "final DataModuleU stLog=1", "final OrvelDMUtils", "final OrvelThreading",
                                  "final OrvelFMXUtils"}));
    EXPECT_FALSE(stLog);
    EXPECT_FALSE(stIni);
    EXPECT_FALSE(UnitsInitialized());
}

TEST_F(UtilsUnitSequence, AFailedUnitIsNotFinalised)
{
    QStringList trace;
    RegisterUnit(
        TUnit::OrvelDMUtils, [] { throw Exception(QStringLiteral("broken")); },
        [&trace] { trace << QStringLiteral("final OrvelDMUtils"); });
    RegisterUnit(TUnit::PirkoMainU, [&trace] { trace << QStringLiteral("init PirkoMainU"); }, {});
    // The error leaves InitUnits at once, so PirkoMainU does not start. Units that were already
    // initialised stay so until FinalizeUnits is called.
    EXPECT_THROW(InitUnits(), Exception);
    EXPECT_TRUE(stLog); // the units before it did run
    FinalizeUnits();
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_FALSE(stLog);
}

TEST_F(UtilsUnitSequence, CoreUnitsCreateTheSharedObjects)
{
    GSingleLogFile = true;
    // The log of an earlier unit survives the OrvelUtils initialisation.
    RegisterUnit(TUnit::OrvelFMXUtils,
                 [] {
                     stLog = new TThreadStringTable;
                     LogI(QStringLiteral("start-up block"));
                 },
                 {});
    // The file has to exist before InitUnits, which loads its lines into stLogFile.
    WriteFile(GetDocFileName(QStringLiteral("stlogfile.txt")), "CreateDBOnStartup=1\r\nline two\r\n");
    InitUnits();
    EXPECT_FALSE(GSingleLogFile); // switched off by OrvelFileUtils
    ASSERT_TRUE(stLog && stIni && stVar && Gsl && stLogFile && LbRijndael);
    // One row means that the log made by the earlier unit was kept; a new table would have lost
    // the start-up entry.
    EXPECT_EQ(stLog->Count(), 1);
    EXPECT_EQ(stIni->Count(), 0);
    EXPECT_EQ(stLogFile->ToStringList(), (QStringList{"CreateDBOnStartup=1", "line two"}));
    EXPECT_EQ(IniFile, nullptr);
    EXPECT_EQ(MyDecode(MyEncode(QStringLiteral("x"))), QStringLiteral("x"));
}

TEST_F(UtilsUnitSequence, StartUpLogFileInTheDocumentsFolder)
{
    // The flag is set from the last unit because the initialisation of OrvelFileUtils clears it;
    // set before InitUnits, it would be lost.
    RegisterUnit(TUnit::PirkoMainU, [] { GSingleLogFile = true; }, {});
    InitUnits();
    LogIAndSave(QStringLiteral("Application.Initialize"));
    LogIAndSave(QStringLiteral("Application.CreateForm"));
    // The file is read while the units are still running, so LogIAndSave must have written its
    // lines without waiting for shutdown.
    const QStringList lines =
        ReadFile(DocsDir() + QStringLiteral("/zelvo.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression line(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d I Application\\.(Initialize|CreateForm)$"));
    for (const QString& l : lines)
        EXPECT_TRUE(line.match(l).hasMatch()) << qPrintable(l);
}

TEST_F(UtilsUnitSequence, EncodedConstantsGenerator)
{
    if (!qEnvironmentVariableIsEmpty("ZELVO_APP_KEY"))
        GTEST_SKIP() << "the generator's input name is encoded under the development key";
    const QString input = GetDocFileName(QStringLiteral("zelvo-mystrings.txt"));
    // With 22 inserted characters the 150 become 172 bytes, which fill 11 blocks or 176 bytes.
    // Base64 makes 236 characters of them and the second pass 316, so the constant needs literals
    // of 200 and 116 characters.
    const QString longValue(150, u'v'); // its encoding is longer than 200 characters
    WriteFile(input, "ProxyPass=geheim\r\nLong=" + longValue.toLatin1() + "\r\nKept=1\r\nKept_=already\r\n");
    InitUnits();
    // It runs beside the window's first activation, which fills the settings: it leaves them alone.
    stIni->Add(QStringLiteral("Proxy.Host|proxy.example|"));
    RunEncodedConstantsGenerator();
    EXPECT_EQ(stIni->AsList()->ToStringList(), QStringList{QStringLiteral("Proxy.Host|proxy.example|")});

    const QStringList lines = ReadFile(input).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The four input rows stay and two encoded ones join them, ProxyPass_ and Long_. Kept gets no
    // new row because Kept_ already exists.
    ASSERT_EQ(lines.size(), 6) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Kept_=already")));
    QString proxyEncoded;
    for (const QString& l : lines) {
        // The prefix ProxyPass_= is 11 characters long, so mid(11) leaves just the encoding.
        if (l.startsWith(QStringLiteral("ProxyPass_=")))
            proxyEncoded = l.mid(11);
    }
    EXPECT_EQ(MyDecode(proxyEncoded), QStringLiteral("geheim"));

    const QString inc = ReadFile(GetDocFileName(QStringLiteral("zelvo-mystrings.inc")));
    EXPECT_TRUE(inc.contains(QStringLiteral("const char* const CProxyPass = \"") + proxyEncoded +
                             QStringLiteral("\";")));
    // An existing encoded row is taken over as it stands, without a check that it decodes.
    EXPECT_TRUE(inc.contains(QStringLiteral("const char* const CKept = \"already\";")));
    EXPECT_FALSE(inc.contains(QStringLiteral("geheim")));
    // The long constant is split after 200 characters into two literals.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("const char\\* const CLong = \"[^\"]{200}\"\r?\n    \"[^\"]+\";"))
            .match(inc)
            .hasMatch())
        << qPrintable(inc);
}

TEST_F(UtilsUnitSequence, GeneratorWithoutInputWritesNothing)
{
    // The test's own documents folder holds no input file, and the generator must then return
    // without creating an include file.
    InitUnits();
    RunEncodedConstantsGenerator();
    EXPECT_FALSE(QFileInfo::exists(GetDocFileName(QStringLiteral("zelvo-mystrings.inc"))));
}

} // namespace
