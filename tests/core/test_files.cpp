/*
 * Checks path building, file moves, file facts and the lock file against real files in a temporary
 * folder. The folder tests compare with names in the system's own separators, built from the
 * program location that the fixture or the test sets. Failures are expected as return values, such
 * as false, -1, an invalid date or Failed, not as exceptions, and a failed move also leaves a log
 * line. The lock test goes through its holders in a fixed order, because each step depends on who
 * held the file before.
 */
#include "Exceptions.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PlatformFiles.h"
#include "test_utils_support.h"

#include <QFileInfo>
#include <QLockFile>

using namespace zelvo;
using zelvo::testing::LastLogLine;
using zelvo::testing::ReadFile;
using zelvo::testing::TempProgramTest;
using zelvo::testing::WriteFile;

namespace {

class UtilsFiles : public TempProgramTest
{
};

// A slash or a backslash at the end counts as a delimiter on every system, so neither gets a
// second one. An empty path becomes the delimiter alone.
TEST(UtilsPathNames, AddPathDelim)
{
    EXPECT_EQ(AddPathDelim(QStringLiteral("/a/b")), QStringLiteral("/a/b") + PathDelim());
    EXPECT_EQ(AddPathDelim(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(AddPathDelim(QStringLiteral("c:\\a\\")), QStringLiteral("c:\\a\\"));
    EXPECT_EQ(AddPathDelim(QString()), QString(PathDelim()));
}

TEST_F(UtilsFiles, ProgramAndDocumentsFolders)
{
    // The system's own separators, as the program hands the names on.
    EXPECT_EQ(ExeName(), QDir::toNativeSeparators(Path(QStringLiteral("bin/zelvo"))));
    EXPECT_EQ(GetAppPath(), QDir::toNativeSeparators(Path(QStringLiteral("bin/"))));
    EXPECT_EQ(GetWorkPath(), GetAppPath());
    EXPECT_EQ(GetDocPath(), QDir::toNativeSeparators(DocsDir() + u'/'));
    EXPECT_EQ(GetDocDir(), GetDocPath());
}

TEST_F(UtilsFiles, TembroInstallationsUseTheirOwnDocumentsFolder)
{
    // The mixed case shows that the folder name in the program's path is matched without regard to
    // case.
    SetProgramLocation({Path(QStringLiteral("TeMbRo/bin/zelvo")), DocsDir(), QStringList()});
    // Unlike the ordinary documents path, this one ends without a delimiter; GetDocFileName must
    // still put one before the file name.
    EXPECT_EQ(GetDocPath(), QDir::toNativeSeparators(DocsDir() + QStringLiteral("/Vaski/documents")));
    EXPECT_EQ(GetDocFileName(QStringLiteral("stlogfile.txt")),
              QDir::toNativeSeparators(DocsDir() + QStringLiteral("/Vaski/documents/stlogfile.txt")));
}

TEST_F(UtilsFiles, DocFileNameKeepsOnlyTheFileName)
{
    const QString inDocs = QDir::toNativeSeparators(DocsDir() + QStringLiteral("/x.txt"));
    EXPECT_EQ(GetDocFileName(QStringLiteral("x.txt")), inDocs);
    // Backslashes and drive letters are stripped on every system, so a name written elsewhere
    // cannot lead out of the documents folder.
    EXPECT_EQ(GetDocFileName(QStringLiteral("c:\\temp\\x.txt")), inDocs);
    EXPECT_EQ(GetDocFileName(QStringLiteral("/etc/../x.txt")), inDocs);
    // A blank name gives an empty string, not the path of the folder itself.
    EXPECT_EQ(GetDocFileName(QStringLiteral("   ")), QString());
}

TEST_F(UtilsFiles, FileMoveReplacesTheDestination)
{
    const QString src = Path(QStringLiteral("new.bin"));
    const QString dst = Path(QStringLiteral("old.bin"));
    WriteFile(src, "new");
    WriteFile(dst, "old content");
    EXPECT_TRUE(FileMove(src, dst));
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(ReadFile(dst), QStringLiteral("new"));
}

// Names that differ only in case count as the same file: the call succeeds, and the listing shows
// neither a second file nor a changed spelling, even where the file system tells the two apart.
TEST_F(UtilsFiles, FileMoveToTheSameNameMovesNothing)
{
    const QString src = Path(QStringLiteral("Same.bin"));
    WriteFile(src, "keep");
    EXPECT_TRUE(FileMove(src, Path(QStringLiteral("SAME.BIN"))));
    EXPECT_EQ(ReadFile(src), QStringLiteral("keep"));
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("Same.bin")});
}

// The destination must not be removed before the source is known to exist, or a failed move would
// lose its content.
TEST_F(UtilsFiles, FileMoveFailureIsLoggedNotRaised)
{
    const QString dst = Path(QStringLiteral("dst.bin"));
    WriteFile(dst, "untouched");
    EXPECT_FALSE(FileMove(Path(QStringLiteral("missing.bin")), dst));
    EXPECT_TRUE(LastLogLine().contains(QStringLiteral(" E FileMove:"))) << qPrintable(LastLogLine());
    // A missing source leaves the destination alone.
    EXPECT_EQ(ReadFile(dst), QStringLiteral("untouched"));
}

TEST_F(UtilsFiles, FileDateTimeAndSize)
{
    const QString f = Path(QStringLiteral("data.bin"));
    WriteFile(f, QByteArray(1234, 'x'));
    // Five seconds either way allow for coarse file times and a slow run.
    EXPECT_LE(qAbs(FileDateTime(f).secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_FALSE(FileDateTime(Path(QStringLiteral("missing"))).isValid());

    EXPECT_EQ(GetFileSize(f), 1234);
    EXPECT_EQ(GetObjectSize(f), 1234);
    // -1 keeps a missing file apart from an empty one, whose size is 0; folders and bare drives
    // get it too.
    EXPECT_EQ(GetFileSize(Path(QStringLiteral("missing"))), -1);
    EXPECT_EQ(GetFileSize(FTemp.path()), -1);
    EXPECT_EQ(GetFileSize(QStringLiteral("C:")), -1);
    EXPECT_EQ(GetFileSize(QStringLiteral("C:\\")), -1);
}

// A lock file's hold: a second hold, in this process too, finds it held until the first lets go,
// and so does a program that locks it with Qt's lock file (the older programs), both ways.
TEST_F(UtilsFiles, AFileLockIsHeldUntilItsHolderLetsGo)
{
    using TResult = TFileLock::TResult;
    const QString name = Path(QStringLiteral("zelvo.lock"));
    {
        TFileLock first(name);
        ASSERT_EQ(first.TryLock(), TResult::Locked) << qPrintable(first.Error());
        // Asking again through the object that holds the lock reports Locked; Held is the answer
        // for a different holder.
        EXPECT_EQ(first.TryLock(), TResult::Locked);
        TFileLock second(name);
        EXPECT_EQ(second.TryLock(), TResult::Held);
        EXPECT_FALSE(second.IsLocked());
        QLockFile older(name);
        EXPECT_FALSE(older.tryLock(0));
    }
    // Leaving the block lets go of the lock but does not delete the file, and the leftover must
    // not stop the next holder.
    EXPECT_TRUE(QFileInfo::exists(name));
    {
        TFileLock after(name);
        EXPECT_EQ(after.TryLock(), TResult::Locked);
    }
    // Clears the leftover, so that the older kind of lock creates the file itself.
    QFile::remove(name);
    QLockFile older(name);
    ASSERT_TRUE(older.tryLock(0));
    TFileLock newer(name);
    EXPECT_EQ(newer.TryLock(), TResult::Held);
    older.unlock();
    // The same object that was refused can try again once the holder has let go.
    EXPECT_EQ(newer.TryLock(), TResult::Locked);

    // The folder is missing, so no lock file can be created. That is Failed with an error text,
    // distinct from Held, where waiting could help.
    TFileLock nowhere(Path(QStringLiteral("no such folder/zelvo.lock")));
    EXPECT_EQ(nowhere.TryLock(), TResult::Failed);
    EXPECT_FALSE(nowhere.Error().isEmpty());
}

} // namespace
