/*
 * Exercises the process-wide log, from the formatting of single lines to the file they are saved
 * in. The logging calls append a stamped line to stLog and return its index, and the tests use
 * that index to fetch the line again. Because stLog is shared, positions are compared with a count
 * or index taken earlier in the same test. File tests first set GSingleLogFile and the program
 * location, since the file name is derived from them, and then compare the file with the text of
 * the log. The fixture puts the global switches and handlers back after each test.
 */
#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "test_utils_support.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <thread>

using namespace zelvo;
using zelvo::testing::LastLogLine;
using zelvo::testing::ReadFile;
using zelvo::testing::TempProgramTest;

namespace {

// Group 1 is the level letter and group 2 the message. The dot has to match line breaks as well,
// because an information line may contain them.
const QRegularExpression kLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ([IED]) (.*)$"),
                               QRegularExpression::DotMatchesEverythingOption);

class UtilsLog : public TempProgramTest
{
protected:
    // These globals outlive the test. The handlers hold lambdas that refer to local variables of
    // the test body, so a handler left installed would write to dead objects at the next log call.
    void TearDown() override
    {
        Debug = false;
        GLogFmx = false;
        GSingleLogFile = false;
        SetLogFmxHandler({});
        SetErrorDialogHandler({});
        TempProgramTest::TearDown();
    }
};

// Consecutive calls return consecutive indexes. An error "a\r\nb" is stored as "ab", while the
// same information text keeps its break and still takes only one entry.
TEST_F(UtilsLog, LinesCarryTimeLevelAndMessage)
{
    const int i = LogI(QStringLiteral("Application.Initialize"));
    const int e = LogE(QStringLiteral("a\r\nb"));
    EXPECT_EQ(e, i + 1);
    const auto mi = kLine.match(stLog->GetStrings(i));
    // Stops here on a mismatch, as the captures checked below would be empty.
    ASSERT_TRUE(mi.hasMatch()) << qPrintable(stLog->GetStrings(i));
    EXPECT_EQ(mi.captured(1), QStringLiteral("I"));
    EXPECT_EQ(mi.captured(2), QStringLiteral("Application.Initialize"));
    // Errors lose their line breaks; information keeps them in one entry.
    EXPECT_TRUE(stLog->GetStrings(e).endsWith(QStringLiteral(" E ab")));
    const int i2 = LogI(QStringLiteral("a\r\nb"));
    EXPECT_TRUE(stLog->GetStrings(i2).endsWith(QStringLiteral(" I a\r\nb")));
    EXPECT_EQ(stLog->Count(), i2 + 1);
}

TEST_F(UtilsLog, DebugLinesOnlyWhileSwitchedOn)
{
    const int before = stLog->Count();
    LogD(QStringLiteral("hidden"));
    EXPECT_EQ(stLog->Count(), before);
    Debug = true;
    const int d = LogD(QStringLiteral("shown"));
    // The shown line gets the very index that was free before the hidden one, so a suppressed line
    // uses up no position.
    EXPECT_EQ(d, before);
    EXPECT_EQ(kLine.match(stLog->GetStrings(d)).captured(1), QStringLiteral("D"));
}

TEST_F(UtilsLog, MirrorAndErrorDialogHooks)
{
    QStringList mirrored, shown;
    SetLogFmxHandler([&](const QString& s) { mirrored << s; });
    SetErrorDialogHandler([&](const QString& s) { shown << s; });
    // Installing the handler is not enough: until GLogFmx is set, nothing reaches it. Once it is
    // set, the handler receives the complete line with time and level, not just the message.
    LogI(QStringLiteral("not mirrored"));
    EXPECT_TRUE(mirrored.isEmpty());
    GLogFmx = true;
    LogI(QStringLiteral("mirrored"));
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_EQ(mirrored[0], LastLogLine());

    // The dialog gets the message with its line break, and only the log entry loses it.
    LogAndError(QStringLiteral("Kein Drucker\r\nda"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Kein Drucker\r\nda")});
    EXPECT_TRUE(LastLogLine().endsWith(QStringLiteral(" E Kein Druckerda")));
}

TEST_F(UtilsLog, ElapsedSinceAnEarlierLine)
{
    // Adding the line directly to stLog allows a chosen time stamp, here 1.5 seconds ago. The
    // pattern accepts 1,5 up to 1,999, which leaves the calls nearly half a second. The blank at
    // the end of "DMInit  x " is dropped before the arrow, but the double blank inside stays.
    const QTime then = QTime::currentTime().addMSecs(-1500);
    const int start =
        stLog->Add(then.toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" I DMInit  x "));
    const int r = LogElapsed(start, QStringLiteral("acc"));
    const QString msg = kLine.match(stLog->GetStrings(r)).captured(2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DMInit  x->Elapsed=1,[5-9]\\d{0,2} sec\\.;acc$"))
                    .match(msg)
                    .hasMatch())
        << qPrintable(msg);
}

TEST(UtilsLogElapsed, TheDistanceForwardFromTheStampToNowAlsoThroughMidnight)
{
    const struct
    {
        const char* Then;
        const char* Now;
        qint64 Ms;
    } cases[] = {
        {"09:41:07.250", "09:41:07.292", 42},   {"09:41:07.250", "09:41:07.250", 0},
        {"23:59:59.000", "00:00:00.500", 1500}, // logged as 86398,5 seconds before
        {"23:59:58.000", "23:59:59.999", 1999}, {"00:00:00.000", "23:59:59.999", 86399999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ElapsedMsOfDay(QTime::fromString(QString::fromLatin1(c.Then), QStringLiteral("hh:mm:ss.zzz")),
                           QTime::fromString(QString::fromLatin1(c.Now), QStringLiteral("hh:mm:ss.zzz"))),
            c.Ms)
            << c.Then << " -> " << c.Now;
}

// A line added directly need not start with a time. The elapsed time is read from that text, so
// the conversion raises instead of logging a made-up value.
TEST_F(UtilsLog, ElapsedOfALineWithoutTimeStampFails)
{
    const int bad = stLog->Add(QStringLiteral("no time stamp"));
    EXPECT_THROW(LogElapsed(bad), EConvertError);
}

// Appending a line and learning its index must be one step under the lock. Otherwise two threads
// could be given the same index.
TEST_F(UtilsLog, ConcurrentLoggingLosesNoLine)
{
    const int before = stLog->Count();
    // Each thread fills its own vector, so these need no lock; they are read only after both
    // joins.
    std::vector<int> a, b;
    std::thread t1([&] {
        for (int i = 0; i < 500; ++i)
            a.push_back(LogI(QStringLiteral("t1")));
    });
    std::thread t2([&] {
        for (int i = 0; i < 500; ++i)
            b.push_back(LogE(QStringLiteral("t2")));
    });
    t1.join();
    t2.join();
    EXPECT_EQ(stLog->Count(), before + 1000);
    std::vector<int> all = a;
    all.insert(all.end(), b.begin(), b.end());
    // Sorting brings equal indexes side by side. With 1000 different values running from before to
    // before + 999, there can be no gap either.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), before);
    EXPECT_EQ(all.back(), before + 999);
}

// The backslash in the folder name is removed, so "a\\b" becomes the folder "ab". The second
// argument adds the date to the name. With GSingleLogFile set, both arguments lose their effect
// and the file lies in the documents folder.
TEST_F(UtilsLog, FileNameForBothNamings)
{
    const QString app = GetAppPath();
    GSingleLogFile = false;
    EXPECT_EQ(GetLogFileName(QStringLiteral("a\\b"), false),
              app + QStringLiteral("ab") + PathDelim() + QStringLiteral("zelvo.log"));
    EXPECT_EQ(GetLogFileName(QStringLiteral("log"), true),
              app + QStringLiteral("log") + PathDelim() + QStringLiteral("zelvo_") +
                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    EXPECT_EQ(GetLogFileName(QString(), false), app + QStringLiteral("zelvo.log"));
    GSingleLogFile = true;
    EXPECT_EQ(GetLogFileName(QStringLiteral("log"), true),
              QDir::toNativeSeparators(DocsDir() + QStringLiteral("/zelvo.log")));
}

TEST_F(UtilsLog, SaveLogFileWritesTheWholeLog)
{
    GSingleLogFile = true;
    // Has to come before the first save, because the file name depends on the location.
    SetProgramLocation(
        {Path(QStringLiteral("bin/zelvo")), Path(QStringLiteral("docs/new/sub")), QStringList()});
    LogIAndSave(QStringLiteral("Application.Initialize"));
    const QString name = GetLogFileName(QString(), false);
    EXPECT_EQ(stLog->FileName(), name);
    const QString content = ReadFile(name);
    EXPECT_EQ(content, stLog->Text());
    // The text ends with a line break; skipping empty parts makes last() the last line rather than
    // the empty piece behind it.
    const QString last = content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).last();
    EXPECT_TRUE(kLine.match(last).hasMatch());
    EXPECT_TRUE(last.endsWith(QStringLiteral(" I Application.Initialize")));

    LogEAndSave(QStringLiteral("second"));
    EXPECT_TRUE(ReadFile(name).contains(QStringLiteral(" E second")));
    // Each save replaces the file as a whole and leaves nothing else beside it.
    EXPECT_EQ(QDir(QFileInfo(name).absolutePath()).entryList(QDir::Files),
              QStringList{QFileInfo(name).fileName()});
}

// Later saves add the new lines to the file; whatever happened between two saves, the file then
// holds exactly the log.
TEST_F(UtilsLog, EverySaveLeavesTheFileEqualToTheLog)
{
    // One case: Between receives the file's path and disturbs the log or the file between two
    // saves.
    struct TCase
    {
        const char* Name;
        std::function<void(const QString& AFile)> Between;
    };
    // ASSERT works here because the lambda returns nothing, but it leaves only the lambda. The
    // file is flushed and closed when f goes out of scope.
    const auto writeFile = [](const QString& AFile, const QByteArray& AText) {
        QFile f(AFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AText);
    };
    const TCase cases[] = {
        {"the log grew", [](const QString&) { LogI(QStringLiteral("grown")); }},
        {"nothing was logged", [](const QString&) {}},
        {"the log was rewritten, as when the database's history goes in front",
         [](const QString&) {
             // The lines are copied before Clear and put back behind the new first line, with the
             // lock held throughout so that no other thread sees a half-filled log. The saved file
             // is then no longer the beginning of the log, and adding lines at its end would not
             // be enough.
             TStringTable* log = stLog->LockList();
             const QStringList lines = log->ToStringList();
             log->Clear();
             log->Add(QStringLiteral("00:00:00.000 I history"));
             log->AddStrings(lines);
             stLog->UnlockList();
         }},
        {"another program replaced the file by one of the same size",
         [&](const QString& AFile) {
             // The replacement has the old file's size, so comparing sizes cannot reveal it. The
             // old file is removed first because QFile::rename does not overwrite an existing one.
             const QString other = AFile + QStringLiteral(".other");
             writeFile(other, QByteArray(QFileInfo(AFile).size(), 'x'));
             ASSERT_TRUE(QFile::remove(AFile));
             ASSERT_TRUE(QFile::rename(other, AFile));
             LogI(QStringLiteral("grown"));
         }},
        {"another program wrote into the file",
         [&](const QString& AFile) {
             QFile f(AFile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
             f.write("foreign line\r\n");
             f.close();
             LogI(QStringLiteral("grown"));
         }},
        {"the file was emptied", [&](const QString& AFile) { writeFile(AFile, QByteArray()); }},
        {"the file was deleted", [](const QString& AFile) { QFile::remove(AFile); }},
    };
    GSingleLogFile = true;
    int run = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A separate folder per case, docs1 to docs7, starts each one without a log file and lets
        // the folder listing below see only that case's files.
        SetProgramLocation(
            {Path(QStringLiteral("bin/zelvo")), Path(QStringLiteral("docs%1").arg(++run)), QStringList()});
        const QString name = GetLogFileName(QString(), false);
        // Two saves before the disturbance, so that the file has already been extended once and
        // not just created.
        LogIAndSave(QStringLiteral("Application.Initialize"));
        LogIAndSave(QStringLiteral("Application.CreateForm"));
        ASSERT_EQ(ReadFile(name), stLog->Text());
        c.Between(name);
        LogIAndSave(QStringLiteral("Application.Run"));
        EXPECT_EQ(ReadFile(name), stLog->Text());
        EXPECT_EQ(QDir(QFileInfo(name).absolutePath()).entryList(QDir::Files),
                  QStringList{QFileInfo(name).fileName()});
    }
}

TEST_F(UtilsLog, SaveLogFileReportsWhereItFailed)
{
    GSingleLogFile = true;
    // A plain file stands where the path needs a folder, so the log file can be neither created
    // nor opened.
    zelvo::testing::WriteFile(Path(QStringLiteral("blocker")), "a file, not a folder");
    SetProgramLocation(
        {Path(QStringLiteral("bin/zelvo")), Path(QStringLiteral("blocker/docs")), QStringList()});
    const QString name = GetLogFileName(QString(), false);
    try {
        SaveLogFile();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        // Only the beginning of the message is compared, since the text after the colon is the
        // reason for the failure and may vary.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("SaveLogFile:Datei ") + name +
                                           QStringLiteral(" konnte nicht gespeichert werden:")))
            << qPrintable(e.message());
    }

    // The start-up steps and the error handler log and save: without a file they go on, and the
    // failure is a line of the log, which reaches the database.
    EXPECT_NO_THROW(LogIAndSave(QStringLiteral("Application.Initialize")));
    EXPECT_NO_THROW(LogEAndSave(QStringLiteral("ApplicationException")));
    // The two calls leave four lines at the end: message, save error, message, save error. Hence
    // size - 4 is the first message and size - 3 the failure that followed it.
    const QStringList lines = stLog->AsTable()->ToStringList();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[lines.size() - 4].endsWith(QStringLiteral(" I Application.Initialize")));
    EXPECT_TRUE(lines[lines.size() - 3].contains(QStringLiteral(" E SaveLogFile:Datei ") + name))
        << qPrintable(lines[lines.size() - 3]);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QStringLiteral(" E ApplicationException")));
}

} // namespace
