#pragma once

// Real peers for network tests: an in-process cpp-httplib server on an ephemeral loopback port,
// a throw-away certificate authority, and tinyproxy with basic authentication.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zelvo::test {

inline QString testServicesScript(const char* AName)
{
    return qEnvironmentVariable("ZELVO_SOURCE_DIR") + QStringLiteral("/scripts/test-services/") +
           QString::fromLatin1(AName);
}

// A loopback port that was free a moment ago (for programs that cannot report their own).
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("freeLoopbackPort: no port");
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs a cpp-httplib server (plain or TLS) on 127.0.0.1 and an ephemeral port until destroyed.
class LocalHttpServer
{
public:
    explicit LocalHttpServer(std::unique_ptr<httplib::Server> AServer = std::make_unique<httplib::Server>())
        : FServer(std::move(AServer))
    {
    }
    ~LocalHttpServer() { stop(); }

    httplib::Server& server() { return *FServer; }

    // Binding listens at once, so requests queue up even before the accept loop runs.
    void start(bool ATls = false)
    {
        FPort = FServer->bind_to_any_port("127.0.0.1");
        if (FPort <= 0)
            throw std::runtime_error("LocalHttpServer: cannot bind");
        FScheme = ATls ? "https" : "http";
        FThread = std::thread([this] { FServer->listen_after_bind(); });
        // A stop() before the accept loop runs is lost and the loop never ends: start() returns
        // only once the loop is running.
        for (int waited = 0; !FServer->is_running(); ++waited) {
            if (waited > 10000)
                throw std::runtime_error("LocalHttpServer: the accept loop does not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void stop()
    {
        if (FThread.joinable()) {
            FServer->stop();
            FThread.join();
        }
    }

    int port() const { return FPort; }
    QString url(const QString& APath = {}) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(FScheme)).arg(FPort).arg(APath);
    }

private:
    std::unique_ptr<httplib::Server> FServer;
    std::thread FThread;
    int FPort = 0;
    const char* FScheme = "http";
};

// A test CA with certificates for "localhost"/127.0.0.1 ("server") and for another host only
// ("wronghost"), made by scripts/test-services/make-test-ca.sh.
class TestCertificates
{
public:
    TestCertificates()
    {
        const QString command =
            QStringLiteral("'%1' '%2'").arg(testServicesScript("make-test-ca.sh"), FDir.path());
        if (std::system(command.toLocal8Bit().constData()) != 0)
            throw std::runtime_error("TestCertificates: make-test-ca.sh failed");
    }
    QString caFile() const { return FDir.filePath(QStringLiteral("ca.crt")); }
    std::string certificate(const char* AName) const { return file(AName, ".crt"); }
    std::string key(const char* AName) const { return file(AName, ".key"); }

private:
    std::string file(const char* AName, const char* ASuffix) const
    {
        return FDir.filePath(QString::fromLatin1(AName) + QLatin1String(ASuffix)).toStdString();
    }
    QTemporaryDir FDir;
};

// tinyproxy with basic authentication on a loopback port, run by scripts/test-services/run-tinyproxy.sh
// for the lifetime of this object.
class TinyProxy
{
public:
    TinyProxy(const char* AUser, const char* APassword) : FPort(freeLoopbackPort())
    {
        int output[2];
        if (::pipe(output) != 0)
            throw std::runtime_error("TinyProxy: pipe");
        const std::string script = testServicesScript("run-tinyproxy.sh").toStdString();
        const std::string port = std::to_string(FPort);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::close(output[1]);
            ::execl("/bin/bash", "bash", script.c_str(), port.c_str(), AUser, APassword, "300", nullptr);
            ::_exit(127);
        }
        ::close(output[1]);
        FILE* stream = ::fdopen(output[0], "r");
        char line[64] = {};
        const bool ready = stream && std::fgets(line, sizeof(line), stream) && std::string(line) == "READY\n";
        if (stream)
            std::fclose(stream);
        if (!ready) {
            stopProcess();
            throw std::runtime_error("TinyProxy: run-tinyproxy.sh did not report READY");
        }
    }
    ~TinyProxy() { stopProcess(); }

    int port() const { return FPort; }

private:
    void stopProcess()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }
    int FPort;
    pid_t FPid = -1;
};

} // namespace zelvo::test
