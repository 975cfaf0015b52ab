/*
 * Runs zelvo-refserver as a child process for tests that need a server. The caller owns the
 * QProcess, gets the port from the start function, which throws if none is reported in time, and
 * passes the same object to the stop function.
 */
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <stdexcept>

namespace zelvo::test {

inline QString RefServerBinary()
{
    return qEnvironmentVariable("ZELVO_BINARY_DIR") + QStringLiteral("/refserver/zelvo-refserver");
}

// Starts zelvo-refserver with AArguments on APort (0: an ephemeral one) and
// returns the port it reports on its first lines.
inline int StartRefServer(QProcess& AProcess, QStringList AArguments, int APort = 0)
{
    AArguments << QStringLiteral("--port") << QString::number(APort);
    AProcess.setProgram(RefServerBinary());
    AProcess.setArguments(AArguments);
    // Standard error stays apart, so it cannot mix with the port line and is available for the
    // exception text.
    AProcess.setProcessChannelMode(QProcess::SeparateChannels);
    AProcess.start();
    if (!AProcess.waitForStarted(10000))
        throw std::runtime_error("zelvo-refserver does not start: " + RefServerBinary().toStdString());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (!AProcess.canReadLine() && !AProcess.waitForReadyRead(200))
            continue;
        const QString line = QString::fromUtf8(AProcess.readLine()).trimmed();
        // The prefix has 15 characters: "REFSERVER_PORT=8123" gives 8123. Other lines are skipped.
        if (line.startsWith(QLatin1String("REFSERVER_PORT=")))
            return line.mid(15).toInt();
    }
    throw std::runtime_error("zelvo-refserver reports no port: " +
                             AProcess.readAllStandardError().toStdString());
}

inline void StopRefServer(QProcess& AProcess)
{
    AProcess.terminate();
    if (!AProcess.waitForFinished(5000))
        AProcess.kill();
    // After a kill this waits for the process to be gone; otherwise it has already finished.
    AProcess.waitForFinished(2000);
}

} // namespace zelvo::test
