/*
 * Runs the update installer against a real program folder in a temporary directory and compares
 * the files on disk before and after. A test builds a zip archive with libzip, signs its bytes
 * behind a version word with a key pair made for that test, and hands archive, signature, version
 * and public key to the installer. Refusals are judged by the error text, in places by its cause,
 * and by a snapshot of the folder that must not have changed. The order within a round matters:
 * reset the folder, write and sign the archive, spoil it, take the snapshot, install. The last
 * test leaves the fixture and checks the signing script and the choice of the release key.
 */
#include "UpdateInstall.h"

#include "Exceptions.h"
#include "InstallFiles.h"
#include "TestMounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <zip.h>

using namespace zelvo;
using ::testing::HasSubstr;
using zelvo::test::TTestMount;

namespace {

// Both builds are told apart by their content alone, so the two texts must differ.
const QByteArray kOldProgram = "#!/bin/sh\necho old build\n";
// The version word of the download the tests install, and one of an older build.
const QString kVersion = QStringLiteral("2612141700");
// Sorts below kVersion (2611010900 against 2612141700), so it serves both as a running build that
// may be updated and as a version the signature was not made for.
const QString kOlderVersion = QStringLiteral("2611010900");
// The words "new build" must stay in here: the test of the damaged entry searches the archive for
// them.
const QByteArray kNewProgram = "#!/bin/sh\necho new build\n" + QByteArray(5000, 'n');

// A fresh Ed25519 key pair standing in for the release key.
class SigningKey
{
public:
    SigningKey()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        // The key generation allocates the key and hands it over through this pointer; FKey then
        // owns it and frees it. On failure the constructor throws, so no object exists without a
        // key.
        EVP_PKEY* key = nullptr;
        if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
            throw std::runtime_error("SigningKey: keygen failed");
        FKey.reset(key);
    }

    // Gives the 32 raw key bytes as 44 characters of base64, the form in which the tests pass a
    // key to the installer and set it in ZELVO_RELEASE_PUBKEY.
    QByteArray publicKey() const
    {
        unsigned char raw[32];
        size_t size = sizeof(raw);
        EVP_PKEY_get_raw_public_key(FKey.get(), raw, &size);
        return QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size)).toBase64();
    }

    // Returns the 64 raw bytes of the signature, not base64. The same key and data give the same
    // signature, as Ed25519 uses no random number when signing.
    QByteArray sign(const QByteArray& AData) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t size = 64;
        // The digest argument stays null because Ed25519 does its own hashing, and OpenSSL signs
        // with it in one call only, so the whole message has to lie in memory.
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, FKey.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(AData.constData()),
                           static_cast<size_t>(AData.size())) != 1)
            throw std::runtime_error("SigningKey: sign failed");
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> FKey{nullptr, &EVP_PKEY_free};
};

// An aggregate, so that the tables below can write entries as brace lists. The name goes into the
// archive unchecked, which lets a test ask for "../x" or a backslash.
struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    // In octal, 0100755 is a regular file that may be executed and 0120777 a symbolic link, whose
    // data is then the path it points to.
    std::optional<mode_t> mode = {}; // unix mode incl. file type; archive default when absent
    bool directory = false;
};

// A file that cannot be opened reads as "<missing>" and not as empty, so a comparison tells a lost
// file from an empty one.
QByteArray readFile(const QString& AName)
{
    QFile file(AName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders too. A failed ASSERT leaves only this helper and not the calling
// test, which goes on with the failure recorded.
void writeFile(const QString& AName, const QByteArray& AData)
{
    QDir().mkpath(QFileInfo(AName).path());
    QFile file(AName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(AData);
}

// Writes the entries as given, also names a careful archiver would never write.
void writeZip(const QString& AFile, const QList<ZipEntry>& AEntries, bool AStored = false)
{
    int error = 0;
    // Truncating matters where a test writes the archive several times in one folder: entries of
    // the earlier one would otherwise remain in it.
    zip_t* archive = zip_open(QFile::encodeName(AFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipEntry& entry : AEntries) {
        zip_int64_t index;
        if (entry.directory) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the buffer with the caller. libzip reads it no earlier
            // than zip_close, so AEntries must stay alive and unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        }
        // Without the overwrite flag libzip refuses a name it already holds. A test that wants the
        // same file twice must therefore spell it differently, as "./zelvo" and "zelvo".
        ASSERT_GE(index, 0) << entry.name.constData() << ": " << zip_strerror(archive);
        if (AStored)
            zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
        // The unix mode sits in the upper 16 bits of the attributes: 0100755 is 0x81ED and is
        // stored as 0x81ED0000.
        if (entry.mode)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, *entry.mode << 16);
    }
    // The archive is written to disk here, so signing has to come after this call.
    ASSERT_EQ(zip_close(archive), 0);
}

// A program folder holding the running build, an archive of the next one and its signature.
class UpdateInstallTest : public ::testing::Test
{
public:
    void SetUp() override { resetProgramFolder(); }

    // Also deletes the archive and its signature, which lie in the program folder, and whatever an
    // earlier round left behind. A test that loops calls this first and makes the archive
    // afterwards.
    void resetProgramFolder()
    {
        QDir(programDir()).removeRecursively();
        writeFile(programFile(), kOldProgram);
        // A newly created file has no execute permission, and the interruption test expects the
        // old program to be executable as well.
        QFile::setPermissions(programFile(), QFile::permissions(programFile()) | QFileDevice::ExeOwner);
        writeFile(programDir() + "/report01.fr3", "operator's template");
        writeFile(programDir() + "/resources/logo.svg", "old logo");
    }

    QString programDir() const { return FRoot.filePath(QStringLiteral("program")); }
    QString programFile() const { return programDir() + QStringLiteral("/zelvo"); }
    // The download lies inside the folder it updates, which is why snapshot() has to leave it out.
    QString archive() const { return programDir() + QStringLiteral("/download.zip"); }
    QString signature() const { return archive() + QStringLiteral(".sig"); }

    void makeSignedArchive(const QList<ZipEntry>& AEntries, bool AStored = false)
    {
        writeZip(archive(), AEntries, AStored);
        signArchive();
    }
    // Signs the archive as it is on disk at this moment, so it must run again after a change to
    // the file that is meant to pass the signature check. Passing another version gives a genuine
    // signature that belongs to a different version word.
    void signArchive(const QString& AVersion = kVersion)
    {
        writeFile(signature(), FKey.sign(AVersion.toUtf8() + readFile(archive())));
    }

    // Takes the version from FVersion, so a test can change what the installer is told without
    // changing what was signed. The public key of the test is passed in place of the default one.
    UpdateInstallResult install(const UpdateInstallProgress& AProgress = {})
    {
        return InstallUpdate(archive(), signature(), FVersion, programFile(), AProgress, FKey.publicKey());
    }

    // Every file below the program folder (hidden ones too) and its content, except the download.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        // Starts at the temporary root, one level above the program folder, so a file that escapes
        // to the parent shows up too. Folders are not listed: an empty one left behind would go
        // unnoticed here.
        QDirIterator it(FRoot.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The prefix matches both download.zip and download.zip.sig. Tests may thus take a
            // snapshot before or after the archive is made.
            if (!file.startsWith(archive()))
                files.insert(QDir(FRoot.path()).relativeFilePath(file), readFile(file));
        }
        return files;
    }

    // Three files and one folder entry. The tests rely on both the number and the order of the
    // files: the result lists them in this order, and the progress runs to 3 unpacked + 3 moved =
    // 6.
    static QList<ZipEntry> goodEntries()
    {
        return {{"resources/", {}, {}, true},
                {"resources/logo.svg", "new logo", 0100644},
                {"zelvo", kNewProgram, 0100755},
                {"lib/libextra.so.1", "library", 0100644}};
    }

    QTemporaryDir FRoot;
    // New for each test, as googletest builds a new fixture object for each.
    SigningKey FKey;
    // The version word the download's name carries.
    QString FVersion = kVersion;
};

} // namespace

TEST_F(UpdateInstallTest, SwapsInTheNewFilesAndKeepsTheOldProgramBeside)
{
    // A kept program from an earlier update is already there, so the install has to replace it;
    // the name must hold kOldProgram afterwards and not this text.
    writeFile(programFile() + "_moved", "build before last");
    makeSignedArchive(goodEntries());
    QList<QPair<int, int>> steps;
    QList<QThread*> reporters;

    const UpdateInstallResult result = install([&](int ADone, int ATotal) {
        steps.append({ADone, ATotal});
        reporters.append(QThread::currentThread());
    });

    EXPECT_EQ(readFile(programFile()), kNewProgram);
#ifndef Q_OS_WIN // Windows runs programs by the ending of their names
    EXPECT_TRUE(QFileInfo(programFile()).isExecutable());
#endif
    EXPECT_EQ(result.movedProgram, programFile() + "_moved");
    EXPECT_EQ(readFile(result.movedProgram), kOldProgram);
    EXPECT_EQ(readFile(programDir() + "/resources/logo.svg"), "new logo");
    EXPECT_EQ(readFile(programDir() + "/lib/libextra.so.1"), "library");
    // The archive has no such file, so what the operator changed must survive the update.
    EXPECT_EQ(readFile(programDir() + "/report01.fr3"), "operator's template");
    EXPECT_FALSE(QFileInfo::exists(programDir() + "/" + UpdateStagingFolderName()));
    // The folder entry "resources/" is not among the installed files.
    EXPECT_EQ(result.files, QStringList({"resources/logo.svg", "zelvo", "lib/libextra.so.1"}));
    // Every file once unpacked and once moved, counted up in order and told on the caller's
    // thread, however many threads unpack.
    const QList<QPair<int, int>> expected = {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}};
    EXPECT_EQ(steps, expected);
    // The vector of six equal pointers checks the thread of each report, not just of the first.
    EXPECT_EQ(reporters, QList<QThread*>(6, QThread::currentThread()));
}

TEST_F(UpdateInstallTest, TheNewProgramIsExecutableWhateverTheArchiveSays)
{
    // Neither mode has an execute bit. The program must get one regardless, while notes.txt keeps
    // the narrow 0600 of the archive: no execution, no reading by others.
    makeSignedArchive({{"zelvo", kNewProgram, 0100644}, {"notes.txt", "text", 0100600}});
    install();
    EXPECT_TRUE(QFileInfo(programFile()).isExecutable());
    EXPECT_EQ(QFile::permissions(programDir() + "/notes.txt") & QFileDevice::ExeOwner, 0);
    EXPECT_EQ(QFile::permissions(programDir() + "/notes.txt") & QFileDevice::ReadOther, 0);
}

TEST_F(UpdateInstallTest, ABadOrMissingSignatureTouchesNothing)
{
    // A valid key whose public half is never given to the installer, so its signatures are well
    // formed but do not match.
    SigningKey otherKey;
    const struct
    {
        const char* what;
        std::function<void(UpdateInstallTest&)> spoil;
        const char* message;
    } cases[] = {
        {"archive changed after signing",
         [](UpdateInstallTest& t) {
             QByteArray data = readFile(t.archive());
             // Flips a single bit in the middle, so the size stays the same and only the content
             // differs from what was signed.
             data[data.size() / 2] = static_cast<char>(data[data.size() / 2] ^ 0x01);
             writeFile(t.archive(), data);
         },
         "does not match"},
        {"signature changed",
         [](UpdateInstallTest& t) {
             QByteArray sig = readFile(t.signature());
             sig[10] = static_cast<char>(sig[10] ^ 0x80);
             writeFile(t.signature(), sig);
         },
         "does not match"},
        {"signature missing", [](UpdateInstallTest& t) { QFile::remove(t.signature()); }, "is missing"},
        {"signed by another key",
         [&](UpdateInstallTest& t) {
             writeFile(t.signature(), otherKey.sign(kVersion.toUtf8() + readFile(t.archive())));
         },
         "does not match"},
        {"an older release offered under a newer name",
         [](UpdateInstallTest& t) { t.signArchive(kOlderVersion); }, "does not match"},
        {"signed without its version",
         [](UpdateInstallTest& t) { writeFile(t.signature(), t.FKey.sign(readFile(t.archive()))); },
         "does not match"},
        // Words of other lengths could shift the boundary between version and archive.
        {"a name without a version word of 10 characters",
         [](UpdateInstallTest& t) {
             // The signature is made over the shortened word as well, so it does match. Only the
             // check of the word's length can refuse this case.
             t.FVersion = kVersion.left(9);
             writeFile(t.signature(), t.FKey.sign(t.FVersion.toUtf8() + readFile(t.archive())));
         },
         "no version word of 10 characters"},
        {"signature truncated",
         [](UpdateInstallTest& t) { writeFile(t.signature(), readFile(t.signature()).left(63)); },
         "no Ed25519 signature"},
        {"error page instead of a signature",
         [](UpdateInstallTest& t) { writeFile(t.signature(), "<html>404 Not Found</html>"); },
         "no Ed25519 signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetProgramFolder();
        // One case shortens FVersion, and the next round must not inherit that.
        FVersion = kVersion;
        makeSignedArchive(goodEntries());
        c.spoil(*this);
        // Taken after the spoiling, so the comparison shows only what the install itself did.
        const auto before = snapshot();
        try {
            install();
            ADD_FAILURE() << "installed";
        } catch (const Exception& e) {
            // The prefix proves that the signature check refused, and not a later step that
            // happened to fail on the same archive.
            EXPECT_THAT(e.what(), HasSubstr("VerifyFileSignature: "));
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(UpdateInstallTest, ARunningReleaseTakesOnlyANewerVersionAndADevelopmentBuildAny)
{
    // The archive is offered as 2612141700 each time. A running 2612312359 is higher and an equal
    // one is no update, so both refuse; a running 2611010900 is lower and lets it in.
    const struct
    {
        const char* what;
        QString running;
        bool installs;
    } cases[] = {
        {"an older archive", QStringLiteral("2612312359"), false},
        {"the running version again", kVersion, false},
        {"a newer archive", kOlderVersion, true},
        {"a development build", QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetProgramFolder();
        makeSignedArchive(goodEntries());
        const auto before = snapshot();
        try {
            // Called directly because install() has no parameter for the running version.
            InstallUpdate(archive(), signature(), kVersion, programFile(), {}, FKey.publicKey(), c.running);
            // Reached only when nothing was thrown; the handler below checks the opposite, so each
            // case is judged on either path.
            EXPECT_TRUE(c.installs) << "installed";
            EXPECT_EQ(readFile(programFile()), kNewProgram);
        } catch (const EUpdateInstall& e) {
            EXPECT_FALSE(c.installs) << e.what();
            EXPECT_EQ(e.cause(), TInstallFailure::NotNewer);
            EXPECT_THAT(e.what(), HasSubstr("is not newer than the running build's version " +
                                            c.running.toStdString()));
            EXPECT_EQ(snapshot(), before);
        }
    }
}

// The release script's check: what the installer checks before anything moves, and nothing moves.
TEST_F(UpdateInstallTest, CheckingAnArchiveRunsTheInstallersChecksAndTouchesNothing)
{
    // May be taken before the archive exists, since the snapshot skips it. One comparison at the
    // end then covers the good check and the three refused ones.
    const auto before = snapshot();
    makeSignedArchive(goodEntries());
    EXPECT_EQ(CheckUpdateArchive(archive(), signature(), kVersion, "zelvo", FKey.publicKey()),
              QStringList({"resources/logo.svg", "zelvo", "lib/libextra.so.1"}));
    EXPECT_THROW(CheckUpdateArchive(archive(), signature(), kOlderVersion, "zelvo", FKey.publicKey()),
                 Exception);
    // The signature is genuine here and in the next archive, so the refusal has to come from the
    // contents.
    makeSignedArchive({{"other-program", kNewProgram, 0100755}});
    EXPECT_THROW(CheckUpdateArchive(archive(), signature(), kVersion, "zelvo", FKey.publicKey()), Exception);
    makeSignedArchive({{"zelvo", kNewProgram, 0100755}, {"../outside", "x"}});
    EXPECT_THROW(CheckUpdateArchive(archive(), signature(), kVersion, "zelvo", FKey.publicKey()), Exception);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(UpdateInstallTest, SignatureFileMayHoldBase64AndTheKeyMustBeValid)
{
    makeSignedArchive(goodEntries());
    // The 64 bytes become 88 characters and a line end, as a command line tool would write them.
    writeFile(signature(), readFile(signature()).toBase64() + "\n");
    EXPECT_NO_THROW(VerifyFileSignature(archive(), signature(), kVersion, FKey.publicKey()));
    EXPECT_THROW(VerifyFileSignature(archive(), signature(), kVersion, ""), Exception);
    // Valid base64, but it yields 3 bytes where an Ed25519 public key has 32.
    EXPECT_THROW(VerifyFileSignature(archive(), signature(), kVersion, "AAAA"), Exception);
}

TEST_F(UpdateInstallTest, UnsafeOrUnfitArchivesAreRefusedBeforeAnythingMoves)
{
    // Each message is the part of the error that names the reason, so an archive refused for some
    // other reason fails the test. The names cover both kinds of slash and drive letters, whatever
    // system the test runs on.
    const struct
    {
        QList<ZipEntry> entries;
        const char* message;
    } cases[] = {
        {{{"../x", "escape"}}, "leads out of the program folder"},
        {{{"resources/../../x", "escape"}}, "leads out of the program folder"},
        {{{"..\\x", "escape"}}, "leads out of the program folder"},
        {{{"/tmp/zelvo-update-test-x", "absolute"}}, "absolute path"},
        {{{"C:/x", "absolute"}}, "absolute path"},
        {{{"\\x", "absolute"}}, "absolute path"},
        {{{"link", "/etc/passwd", 0120777}}, "symbolic link"},
        {{{"report01.fr3", "without the program"}}, "does not contain the program file zelvo"},
        {{{".update-staging/zelvo", kNewProgram}}, "staging folder"},
        {{{"resources", "a file where a folder is"}}, "clashes with resources"},
        {{{"zelvo/inside", "a folder where the program is"}}, "clashes with zelvo"},
        {{{"./zelvo", "the program a second time"}}, "holds \"zelvo\" twice"},
        {{{"lib", "a file"}, {"lib/", "", {}, true}}, "clashes with lib in the archive"},
        {{{"lib/x", "a file in a folder"}, {"lib", "a file"}}, "clashes with lib in the archive"},
        {{{"zelvo_moved/", "", {}, true}}, "name of the kept old program"},
        {{{"zelvo_moved", "a file"}}, "name of the kept old program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.first().name.constData());
        resetProgramFolder();
        QList<ZipEntry> entries = c.entries;
        // The program file comes last, so a refusal cannot come from an early stop.
        if (!QByteArray(c.message).contains("program file"))
            entries.append({"zelvo", kNewProgram, 0100755});
        // Signed properly, so the signature check passes and the refusal comes from looking at the
        // entries.
        makeSignedArchive(entries);
        const auto before = snapshot();
        try {
            install();
            ADD_FAILURE() << "installed";
        } catch (const Exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("InstallUpdate: "));
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(snapshot(), before);
        // "../x" and "resources/../../x" would both land here, beside the program folder.
        EXPECT_FALSE(QFileInfo::exists(FRoot.filePath("x")));
        // This path lies outside the temporary root, where the snapshot cannot see it.
        EXPECT_FALSE(QFileInfo::exists("/tmp/zelvo-update-test-x"));
    }
}

// The operator is told a different text when the program folder cannot take an update than when
// the archive is unfit; the folder is judged before anything is unpacked.
TEST_F(UpdateInstallTest, FailuresNameTheirCauseAndTheFolderIsJudgedBeforeStaging)
{
    const struct
    {
        const char* name;
        std::function<void()> prepare;
        TInstallFailure cause;
        const char* message;
    } cases[] = {
        {"archive without the program",
         [this] {
             // Replaces the good archive the loop has just made, again with a valid signature.
             makeSignedArchive({{"readme", "x"}});
         },
         TInstallFailure::Archive, "does not contain the program file"},
        {"old program kept in a folder of that name",
         [this] { QDir().mkpath(programFile() + "_moved/in-use"); }, TInstallFailure::ProgramFolder,
         "cannot delete the old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetProgramFolder();
        makeSignedArchive(goodEntries());
        c.prepare();
        const auto before = snapshot();
        try {
            install();
            ADD_FAILURE() << "installed";
        } catch (const EUpdateInstall& e) {
            // The cause is what separates the two cases for a caller; the text alone is meant for
            // people.
            EXPECT_EQ(e.cause(), c.cause);
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(snapshot(), before);
    }

    // Clears away the folder the last case put in place of the kept program, which would make the
    // install fail for the wrong reason.
    resetProgramFolder();
    makeSignedArchive(goodEntries());
    const auto before = snapshot();
    // Mounted only after the archive and its signature are written, since the folder takes no
    // files from here on. Where such a mount is not possible the test is skipped, with the cases
    // above already checked.
    TTestMount mount = TTestMount::ReadOnly(programDir());
    if (!mount.Ok())
        GTEST_SKIP() << mount.Error().toStdString();
    try {
        install();
        ADD_FAILURE() << "installed into a read-only folder";
    } catch (const EUpdateInstall& e) {
        EXPECT_EQ(e.cause(), TInstallFailure::ProgramFolder);
        EXPECT_THAT(e.what(), HasSubstr("is not writable"));
    }
    mount.Unmount();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(UpdateInstallTest, ADamagedEntryStopsTheInstallWithTheOldFilesInPlace)
{
    // Stored, so the entry's bytes can be found and damaged; the signature covers the damage.
    makeSignedArchive({{"resources/logo.svg", "new logo"}, {"zelvo", kNewProgram, 0100755}}, true);
    QByteArray data = readFile(archive());
    // The first match lies in the data of zelvo, as the other entry holds only "new logo". In a
    // compressed archive the search would give -1 and the assertion below would stop the test.
    const qsizetype at = data.indexOf("new build");
    ASSERT_GT(at, 0);
    // The length stays the same, but the bytes no longer fit the CRC-32 the archive records for
    // the entry, so the damage shows only on unpacking.
    data[at] = 'N';
    writeFile(archive(), data);
    signArchive();
    const auto before = snapshot();

    try {
        install();
        ADD_FAILURE() << "installed";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("InstallUpdate: cannot unpack \"zelvo\""));
    }
    // The intact logo comes first in the archive, so this also shows that a file that could be
    // unpacked was neither moved into place nor left in the staging folder.
    EXPECT_EQ(snapshot(), before);
}

// Holds a file mapped into memory as the running program holds its libraries: Windows then refuses
// to replace the file (but lets it be renamed), Linux replaces it under the mapping.
class MappedFile
{
public:
    // Reports failure by leaving FView null, so a test must check Data() before it relies on the
    // mapping. An empty file cannot be mapped and ends the same way.
    explicit MappedFile(const QString& AName)
    {
#ifdef Q_OS_WIN
        // Sharing for deletion is what allows others to rename the file while it is open here.
        HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(AName).utf16()),
                                  GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        // The view holds the file on its own, as a loaded library does.
        CloseHandle(file);
        if (!mapping)
            return;
        FView = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        CloseHandle(mapping);
#else
        FSize = QFileInfo(AName).size();
        QFile file(AName);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // The mapping stays valid after the file is closed at the end of this block. A failure is
        // reported as MAP_FAILED, which is not null and has to be translated.
        void* view = ::mmap(nullptr, static_cast<size_t>(FSize), PROT_READ, MAP_SHARED, file.handle(), 0);
        FView = view == MAP_FAILED ? nullptr : view;
#endif
    }
    ~MappedFile()
    {
        Release();
    }
    // A copy would unmap the same view a second time.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* Data() const
    {
        return static_cast<const char*>(FView);
    }
    // May be called more than once: the pointer is cleared, so the destructor does nothing after
    // an early release.
    void Release()
    {
        if (!FView)
            return;
#ifdef Q_OS_WIN
        UnmapViewOfFile(FView);
#else
        ::munmap(FView, static_cast<size_t>(FSize));
#endif
        FView = nullptr;
    }

private:
    void* FView = nullptr;
    qint64 FSize = 0;
};

TEST_F(UpdateInstallTest, FilesTheRunningProgramHoldsAreReplacedAndTheOldOnesGoAtTheNextStart)
{
    writeFile(programDir() + "/lib/libextra.so.1", "old library");
    // Mapped before the install, so the library is in use while it is being replaced.
    MappedFile loaded(programDir() + "/lib/libextra.so.1");
    ASSERT_TRUE(loaded.Data());
    makeSignedArchive(goodEntries());

    install();

    EXPECT_EQ(readFile(programDir() + "/lib/libextra.so.1"), "library");
    // The mapping has no terminating zero, so the length is given: "old library" has 11
    // characters.
    EXPECT_EQ(QByteArray(loaded.Data(), 11), "old library") << "the running program keeps what it holds";
    // Let go before the clearing, as the old program has ended by the time the restarted one
    // tidies up.
    loaded.Release();
    // The restarted program clears what the update kept aside; a file of such a name that is no
    // old copy of another stays.
    writeFile(programDir() + "/notes_moved", "the operator's");
    ClearProgramSetAside(programFile());
    QStringList kept;
    QDirIterator it(programDir(), {"*_moved"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        kept.append(QDir(programDir()).relativeFilePath(it.next()));
    // The iterator promises no order, so the names are sorted before the comparison.
    kept.sort();
#ifdef Q_OS_WIN
    EXPECT_EQ(kept, QStringList({"notes_moved"}));
#else
    // Linux keeps the old program until the next install.
    EXPECT_EQ(kept, QStringList({"notes_moved", "zelvo_moved"}));
#endif
}

#ifndef Q_OS_WIN
// A process killed after any step of the install leaves a complete program file, old or new, and
// the next install finishes the job. (Windows has no fork.)
TEST_F(UpdateInstallTest, AnInterruptionAtAnyStepLeavesAProgramThatStarts)
{
    const QList<ZipEntry> entries = goodEntries();
    int totalSteps = 0;
    // Each round stops one step later than the last. With three files there are six steps, so the
    // child of round 7 runs to its end, exits with 0 and ends the loop.
    for (int stopAfter = 1;; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        resetProgramFolder();
        makeSignedArchive(entries);
        // The child gets a copy of the fixture and works on the same folder on disk, so the parent
        // finds there exactly what the interrupted install left.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // _exit ends the child without running destructors. The temporary folder therefore
                // survives it, and the child never returns into the test runner.
                install([&](int ADone, int) {
                    if (ADone == stopAfter)
                        _exit(3);
                });
            } catch (...) {
                // A code of its own, so that an install that failed is not taken for one that was
                // interrupted.
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0)
            break;
        ASSERT_EQ(WEXITSTATUS(status), 3) << "the install failed instead of being interrupted";
        totalSteps = stopAfter;

        const QByteArray program = readFile(programFile());
        EXPECT_TRUE(program == kOldProgram || program == kNewProgram);
        EXPECT_TRUE(QFileInfo(programFile()).isExecutable());

        // Runs in the parent over the remains of the killed one, without a reset, and must end as
        // if nothing had happened.
        install();
        EXPECT_EQ(readFile(programFile()), kNewProgram);
        EXPECT_EQ(readFile(programDir() + "/resources/logo.svg"), "new logo");
        EXPECT_FALSE(QFileInfo::exists(programDir() + "/" + UpdateStagingFolderName()));
    }
    // Guards against a loop that ended early, for instance because progress was no longer reported
    // and the first child ran through.
    EXPECT_EQ(totalSteps, 6);
}
#endif

// The signing script of the test services signs what the program checks: the version word of the
// archive's name, then the archive.
TEST(ReleaseKey, TheDevelopmentKeyAndSigningScriptMatchTheBuildsDefault)
{
    const QString sourceDir = qEnvironmentVariable("ZELVO_SOURCE_DIR");
    const QByteArray devKey = readFile(sourceDir + "/scripts/test-services/dev-release-key.pub").trimmed();
    // The script signs with the development key, so the comparison makes sense only when that is
    // the key the program checks against.
    if (!qEnvironmentVariableIsEmpty("ZELVO_RELEASE_PUBKEY") || ReleasePublicKey() != devKey)
        GTEST_SKIP() << "built with a release key";

    QTemporaryDir dir;
    // The version word is part of the name because the script is given nothing but the path.
    const QString archive = dir.filePath("zelvo-" + kVersion + ".zip");
    writeFile(archive, "archive bytes");
    const QString command =
        QStringLiteral("'%1/scripts/test-services/sign-update.sh' '%2'").arg(sourceDir, archive);
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0);
    EXPECT_EQ(UpdateVersionWord(archive), kVersion);
    EXPECT_NO_THROW(VerifyFileSignature(archive, archive + ".sig", kVersion));
    // The same signature with another version must fail, which shows that the script did sign the
    // word along with the archive.
    EXPECT_THROW(VerifyFileSignature(archive, archive + ".sig", kOlderVersion), Exception);

    SigningKey key;
    // The variable takes effect while the program runs and replaces the built-in key: the
    // signature accepted above is now refused.
    qputenv("ZELVO_RELEASE_PUBKEY", key.publicKey());
    EXPECT_EQ(ReleasePublicKey(), key.publicKey());
    EXPECT_THROW(VerifyFileSignature(archive, archive + ".sig", kVersion), Exception);
    // The environment belongs to the whole process, so tests that run later would otherwise see
    // this key.
    qunsetenv("ZELVO_RELEASE_PUBKEY");
    // The ending is appended to the address as it stands, with the space left unencoded.
    EXPECT_EQ(SignatureUrl("https://host/u/zelvo 1.00.06.zip"), "https://host/u/zelvo 1.00.06.zip.sig");
}
