#pragma once

// What the release tests share: running programs to their end and waiting for a condition.

#include "WaitUntil.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace zelvo::test {

inline const QString KVersion = QStringLiteral("2612142100");

inline QString SourceDir()
{
    return qEnvironmentVariable("ZELVO_SOURCE_DIR");
}

struct TRun
{
    int Exit = -1;
    QString Out;
    QString Err;
    std::string Told() const { return (Out + Err).right(4000).toStdString(); }
};

// Runs a program to its end; the environment is this one's with AEnv added.
inline TRun RunProgram(const QString& AProgram, const QStringList& AArgs, const QStringList& AEnv = {},
                       int AMs = 600000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : AEnv)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(AProgram, AArgs);
    TRun run;
    if (!process.waitForStarted(10000)) {
        run.Err = AProgram + QStringLiteral(" does not start");
        return run;
    }
    if (!process.waitForFinished(AMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.Err = AProgram + QStringLiteral(" did not end in time\n");
    }
    run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.Err += QString::fromLocal8Bit(process.readAllStandardError());
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Installed, or removed with its configuration left: dpkg knows of it.
inline bool PackageOnMachine()
{
    const QString status =
        RunProgram(QStringLiteral("dpkg-query"),
                   {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("zelvo")})
            .Out;
    return !status.isEmpty() && !status.contains(QStringLiteral("not-installed"));
}

// Checks the Debian package that scripts/release.sh wrote into AOutDir, by installing it on this
// machine and removing it again; AReleaseKey is the release's private key, which signs updates.
void CheckPackage(const QString& AOutDir, const QString& AReleaseKey);

} // namespace zelvo::test
