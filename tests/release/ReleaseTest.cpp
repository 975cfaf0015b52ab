// Releases from outside: the release option of the build refuses to configure without its
// secrets and version word; scripts/release.sh, given a fresh key pair, makes a release build, an
// update archive that build accepts (and look-alikes it refuses), and a Debian package, which
// PackageCheck.cpp installs on this machine.

#include "ReleaseTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zelvo::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Each test starts real programs through RunProgram (cmake, cpack, openssl, the scripts, the built
// zelvo) and judges them by exit code and printed text. The first two need no release: one
// configures with bad settings, the other tries to package and query the development build.
// ReleaseScript holds a temporary directory with a new key, from which release.sh makes a build
// and an archive; Verify then asks that build about the archive and about the copies SignedCopy
// makes. The script has to run first, since Program and Archive point at its results.
TEST(ReleaseConfigure, RefusesWithoutTheReleaseSecretsAndNamesWhatIsWrong)
{
    const QString devKey = [] {
        QFile file(SourceDir() + QStringLiteral("/scripts/test-services/dev-release-key.pub"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    const QString goodKey = QStringLiteral("nWGxne/9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A=");
    const struct
    {
        const char* What;
        QStringList Given;
        QStringList Named;
        QStringList NotNamed;
    } cases[] = {
        {"nothing given",
         {},
         {"ZELVO_RELEASE_PUBKEY is missing", "ZELVO_APP_KEY is missing", "ZELVO_SYS_PASSPHRASE is missing",
          "ZELVO_VERSION_WORD is missing"},
         {}},
        {"pass phrase missing",
         {"-DZELVO_RELEASE_PUBKEY=" + goodKey, "-DZELVO_APP_KEY=release-app-key",
          "-DZELVO_VERSION_WORD=" + KVersion},
         {"ZELVO_SYS_PASSPHRASE is missing"},
         {"ZELVO_RELEASE_PUBKEY", "ZELVO_APP_KEY", "ZELVO_VERSION_WORD"}},
        {"version word missing",
         {"-DZELVO_RELEASE_PUBKEY=" + goodKey, "-DZELVO_APP_KEY=release-app-key",
          "-DZELVO_SYS_PASSPHRASE=zelvo-test-pass-18"},
         {"ZELVO_VERSION_WORD is missing"},
         {"ZELVO_RELEASE_PUBKEY", "ZELVO_APP_KEY", "ZELVO_SYS_PASSPHRASE"}},
        {"development values",
         {"-DZELVO_RELEASE_PUBKEY=" + devKey, "-DZELVO_APP_KEY=ZelvoDevAppKey-ChangeMe-For-Release",
          "-DZELVO_SYS_PASSPHRASE=zelvo-dev-syspass1"},
         {"ZELVO_RELEASE_PUBKEY is the development key", "ZELVO_APP_KEY is the development key",
          "ZELVO_SYS_PASSPHRASE is the development pass phrase"},
         {}},
        {"malformed values",
         {"-DZELVO_RELEASE_PUBKEY=not a key", "-DZELVO_APP_KEY=release-app-key",
          "-DZELVO_SYS_PASSPHRASE=seventeen-chars!!", "-DZELVO_VERSION_WORD=26.12.2026"},
         {"ZELVO_RELEASE_PUBKEY is not base64", "ZELVO_SYS_PASSPHRASE has 17 characters instead of 18",
          "ZELVO_VERSION_WORD is not 10 characters"},
         {"ZELVO_APP_KEY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new directory for each case, because cmake caches -D values and a setting from one
        // case would still be there in the next.
        QTemporaryDir build;
        const TRun run = RunProgram(QStringLiteral("cmake"),
                                    QStringList{QStringLiteral("-S"), SourceDir(), QStringLiteral("-B"),
                                                build.path(), QStringLiteral("-DZELVO_RELEASE=ON")} +
                                        c.Given);
        // RunProgram also gives -1 when cmake does not start, so a non-zero exit proves little
        // alone; the texts below show that the settings were refused.
        EXPECT_NE(run.Exit, 0) << run.Told();
        // cmake wraps and indents long messages, so each run of white space becomes one blank
        // before whole phrases are searched for.
        const QString told =
            QString(run.Err).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        for (const QString& text : c.Named)
            EXPECT_THAT(told.toStdString(), HasSubstr(text.toStdString()));
        // Only the name followed by " is" is looked for: a message may mention a correct setting,
        // but must not complain about it in that form.
        for (const QString& name : c.NotNamed)
            EXPECT_THAT(told.toStdString(), Not(HasSubstr((name + QStringLiteral(" is")).toStdString())));
    }
}

TEST(ReleasePackage, ADevelopmentBuildIsNeitherPackagedNorOfAKnownVersion)
{
    const QString build = qEnvironmentVariable("ZELVO_BINARY_DIR");
    QTemporaryDir out;
    const TRun cpack =
        RunProgram(QStringLiteral("cpack"),
                   {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                    build + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    EXPECT_NE(cpack.Exit, 0) << cpack.Told();
    EXPECT_THAT(cpack.Err.toStdString(), HasSubstr("this is a development build"));
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.deb")}).isEmpty());

    // With the xcb platform and an empty DISPLAY no window can open, so exit code 0 shows that
    // --version is answered without a screen. Both entries override what the test's own
    // environment holds.
    const TRun version = RunProgram(build + QStringLiteral("/app/zelvo"), {QStringLiteral("--version")},
                                    {QStringLiteral("DISPLAY="), QStringLiteral("QT_QPA_PLATFORM=xcb")});
    EXPECT_EQ(version.Exit, 0) << version.Told();
    EXPECT_THAT(version.Out.toStdString(), HasSubstr("(development build: its version word is unknown)"));
}

class ReleaseScript : public ::testing::Test
{
protected:
    // A fatal failure here, also one inside Write, keeps the test body from running, so a test
    // finds all three files or does not start.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const TRun key =
            RunProgram(QStringLiteral("openssl"),
                       {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                        QStringLiteral("-out"), Path(QStringLiteral("release.pem"))});
        ASSERT_EQ(key.Exit, 0) << key.Told();
        Write(QStringLiteral("app.key"), "release-app-key-of-the-test\n");
        // The pass phrase has the 18 characters the build demands; the newline is a nineteenth
        // byte in the file and must not count.
        Write(QStringLiteral("pass.txt"), "zelvo-test-pass-18\n");
    }

    QString Path(const QString& AName) const { return FDir.filePath(AName); }
    void Write(const QString& AName, const QByteArray& AData) const
    {
        // The file closes when this function returns, so a program started afterwards reads the
        // complete contents.
        QFile file(Path(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
    }
    // Has to agree with the --build directory given to release.sh. It lies in the source tree, not
    // in FDir, so it outlives the test.
    QString Program() const { return SourceDir() + QStringLiteral("/build-release-test/app/zelvo"); }
    QString Archive() const { return Path(QStringLiteral("out/zelvo-") + KVersion + QStringLiteral(".zip")); }

    // The release build's own check of an archive, with the development key offered through the
    // environment, which a release build must not hear.
    TRun Verify(const QString& AArchive) const
    {
        QFile devKey(SourceDir() + QStringLiteral("/scripts/test-services/dev-release-key.pub"));
        devKey.open(QIODevice::ReadOnly);
        // RunProgram splits an entry at its first '=' only, so a base64 key that ends in '='
        // arrives whole.
        return RunProgram(
            Program(), {QStringLiteral("--verify-update"), AArchive},
            {QStringLiteral("ZELVO_RELEASE_PUBKEY=") + QString::fromLatin1(devKey.readAll().trimmed())});
    }

    // A copy of the release archive under AName, signed by the script with AKey (default: the
    // development key).
    QString SignedCopy(const QString& AName, const QString& AKey = {}) const
    {
        const QString copy = Path(AName);
        // QFile::copy does not overwrite, so a file left under this name would stay in place and
        // be signed instead of the archive.
        QFile::remove(copy);
        QFile::copy(Archive(), copy);
        QStringList args{copy};
        if (!AKey.isEmpty())
            args << AKey;
        const TRun sign =
            RunProgram(SourceDir() + QStringLiteral("/scripts/test-services/sign-update.sh"), args);
        // Not an ASSERT, which returns without a value and so does not compile in a function that
        // returns a QString.
        EXPECT_EQ(sign.Exit, 0) << sign.Told();
        return copy;
    }

    // Removed with its contents when the fixture goes, the private key included.
    QTemporaryDir FDir;
};

TEST_F(ReleaseScript, MakesAnArchiveTheReleaseBuildAcceptsAndAPackageThatInstallsAndStarts)
{
    const TRun release = RunProgram(SourceDir() + QStringLiteral("/scripts/release.sh"),
                                    {QStringLiteral("--key"), Path(QStringLiteral("release.pem")),
                                     QStringLiteral("--app-key-file"), Path(QStringLiteral("app.key")),
                                     QStringLiteral("--passphrase-file"), Path(QStringLiteral("pass.txt")),
                                     QStringLiteral("--version"), KVersion, QStringLiteral("--out"),
                                     Path(QStringLiteral("out")), QStringLiteral("--build"),
                                     SourceDir() + QStringLiteral("/build-release-test")});
    ASSERT_EQ(release.Exit, 0) << release.Told();
    EXPECT_THAT(release.Out.toStdString(), HasSubstr("ok: "));
    ASSERT_TRUE(QFileInfo::exists(Archive()));
    // A bare Ed25519 signature is 64 bytes; in base64 or with a line end it would be longer.
    EXPECT_EQ(QFileInfo(Archive() + QStringLiteral(".sig")).size(), 64);

    {
        SCOPED_TRACE("the release archive");
        const TRun run = Verify(Archive());
        EXPECT_EQ(run.Exit, 0) << run.Told();
        EXPECT_THAT(run.Out.toStdString(), HasSubstr("this release build's release key"));
    }
    {
        SCOPED_TRACE("signed with the development key");
        // Name and contents equal those of the release archive, so the signature is all that can
        // cause the refusal.
        const TRun run = Verify(SignedCopy(QStringLiteral("zelvo-") + KVersion + QStringLiteral(".zip")));
        // Exactly 1, because RunProgram reports a crash or a failed start as -1, which must not
        // pass for a refusal.
        EXPECT_EQ(run.Exit, 1) << run.Told();
        EXPECT_THAT(run.Err.toStdString(), HasSubstr("does not match the release key"));
    }
    {
        SCOPED_TRACE("an older release under a newer name");
        // The contents are those of 2612142100, yet the copy is valid as 2611010900: the version
        // signed for comes from the file name.
        const QString older =
            SignedCopy(QStringLiteral("zelvo-2611010900.zip"), Path(QStringLiteral("release.pem")));
        ASSERT_EQ(Verify(older).Exit, 0) << "valid under its own name";
        const QString newer = Path(QStringLiteral("zelvo-2612312359.zip"));
        ASSERT_TRUE(QFile::rename(older, newer));
        // The signature moves along unchanged, so the refusal comes from the new version in the
        // name and not from a missing .sig file.
        ASSERT_TRUE(QFile::rename(older + QStringLiteral(".sig"), newer + QStringLiteral(".sig")));
        const TRun run = Verify(newer);
        EXPECT_EQ(run.Exit, 1) << run.Told();
        EXPECT_THAT(run.Err.toStdString(),
                    HasSubstr("does not match the release key and version 2612312359"));
    }

    // Comes last because it needs the output directory and the key, both still in FDir, and a
    // failed ASSERT above spares the machine the installation.
    CheckPackage(Path(QStringLiteral("out")), Path(QStringLiteral("release.pem")));
}

} // namespace
