#pragma once

// A relay on loopback between the program and a server: it passes every HTTP request on and
// brings the reply back, except for the requests a test arms it against. Those meet a poor
// network: the connection closes after the server answered but before the reply's first byte
// reaches the program, the reply comes late, or it never comes while the connection stays open.

#include <QByteArray>
#include <QList>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zelvo::test {

class TFaultRelay
{
public:
    enum class TFault
    {
        None,
        // The server's reply is read and kept from the program; the connection closes.
        CloseBeforeReply,
        // The reply waits the armed time before it goes on.
        Delay,
        // The reply never comes; the connection stays open until the program closes it.
        Silence
    };

    explicit TFaultRelay(int AUpstreamPort) : FUpstreamPort(AUpstreamPort)
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListener, 16) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the relay cannot listen on loopback");
        FPort = ntohs(address.sin_port);
        FAccepting = std::thread([this] { Accept(); });
    }

    ~TFaultRelay()
    {
        FStop = true;
        ::shutdown(FListener, SHUT_RDWR);
        ::close(FListener);
        FAccepting.join();
        {
            std::lock_guard lock(FLock);
            for (const int socket : FSockets)
                ::shutdown(socket, SHUT_RDWR);
        }
        for (std::thread& connection : FConnections)
            connection.join();
    }

    TFaultRelay(const TFaultRelay&) = delete;
    TFaultRelay& operator=(const TFaultRelay&) = delete;

    int Port() const { return FPort; }

    // The next ACount requests whose request line contains AMatch meet AFault.
    void Arm(TFault AFault, const QByteArray& AMatch, int ACount = 1, int ADelayMs = 0)
    {
        std::lock_guard lock(FLock);
        FFault = AFault;
        FMatch = AMatch;
        FCount = ACount;
        FDelayMs = ADelayMs;
    }

    // Requests passed on to the server whose request line contains AMatch.
    int Seen(const QByteArray& AMatch) const
    {
        std::lock_guard lock(FLock);
        int count = 0;
        for (const QByteArray& line : FSeen)
            count += line.contains(AMatch) ? 1 : 0;
        return count;
    }

    // The server's replies to the requests that met a fault, whether they reached the program late
    // or not at all.
    QList<QByteArray> Faulted() const
    {
        std::lock_guard lock(FLock);
        return FFaulted;
    }

    // Requests whose reply is being held back (delayed or silenced) right now.
    int Holding() const { return FHolding; }

private:
    static sockaddr_in Loopback(int APort)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(APort));
        return address;
    }

    void Accept()
    {
        while (!FStop) {
            const int client = ::accept(FListener, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard lock(FLock);
            FSockets.append(client);
            FConnections.emplace_back([this, client] { Serve(client); });
        }
    }

    // Reads one HTTP message (head, and a body of Content-Length or chunked) from ASocket into
    // AMessage; false when the peer closed first.
    static bool ReadMessage(int ASocket, QByteArray& ABuffer, QByteArray& AMessage)
    {
        qsizetype headEnd = -1;
        while ((headEnd = ABuffer.indexOf("\r\n\r\n")) < 0)
            if (!Receive(ASocket, ABuffer))
                return false;
        headEnd += 4;
        const QByteArray head = ABuffer.left(headEnd).toLower();
        qsizetype end = headEnd;
        if (head.contains("transfer-encoding: chunked")) {
            qsizetype last = -1;
            while ((last = ABuffer.indexOf("\r\n0\r\n\r\n", headEnd - 2)) < 0)
                if (!Receive(ASocket, ABuffer))
                    return false;
            end = last + 7;
        } else if (const qsizetype at = head.indexOf("content-length:"); at >= 0) {
            end += head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            while (ABuffer.size() < end)
                if (!Receive(ASocket, ABuffer))
                    return false;
        }
        AMessage = ABuffer.left(end);
        ABuffer.remove(0, end);
        return true;
    }

    static bool Receive(int ASocket, QByteArray& ABuffer)
    {
        char chunk[16384];
        const ssize_t n = ::recv(ASocket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        ABuffer.append(chunk, n);
        return true;
    }

    static void SendAll(int ASocket, const QByteArray& AData)
    {
        for (qsizetype sent = 0; sent < AData.size();) {
            const ssize_t n =
                ::send(ASocket, AData.constData() + sent, size_t(AData.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    // The fault for a request line, counting it off.
    TFault FaultFor(const QByteArray& ALine, int& ADelayMs)
    {
        std::lock_guard lock(FLock);
        FSeen.append(ALine);
        if (FFault == TFault::None || FCount <= 0 || !ALine.contains(FMatch))
            return TFault::None;
        --FCount;
        ADelayMs = FDelayMs;
        return FFault;
    }

    // Waits until the relay stops, AMs have passed (negative: no limit) or the program closed.
    void Hold(int AClient, int AMs)
    {
        ++FHolding;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
        while (!FStop && (AMs < 0 || std::chrono::steady_clock::now() < until)) {
            pollfd watch{AClient, POLLIN | POLLRDHUP, 0};
            if (::poll(&watch, 1, 20) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                break;
        }
        --FHolding;
    }

    void Serve(int AClient)
    {
        int upstream = -1;
        QByteArray fromClient;
        QByteArray fromServer;
        QByteArray request;
        while (!FStop && ReadMessage(AClient, fromClient, request)) {
            if (upstream < 0) {
                upstream = ::socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in address = Loopback(FUpstreamPort);
                if (::connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                    break;
                std::lock_guard lock(FLock);
                FSockets.append(upstream);
            }
            int delayMs = 0;
            const TFault fault = FaultFor(request.left(request.indexOf("\r\n")), delayMs);
            SendAll(upstream, request);
            QByteArray reply;
            if (!ReadMessage(upstream, fromServer, reply))
                break;
            if (fault != TFault::None) {
                std::lock_guard lock(FLock);
                FFaulted.append(reply);
            }
            if (fault == TFault::CloseBeforeReply)
                break;
            if (fault == TFault::Silence) {
                Hold(AClient, -1);
                break;
            }
            if (fault == TFault::Delay)
                Hold(AClient, delayMs);
            SendAll(AClient, reply);
        }
        ::shutdown(AClient, SHUT_RDWR);
        if (upstream >= 0)
            ::shutdown(upstream, SHUT_RDWR);
        std::lock_guard lock(FLock);
        FSockets.removeAll(AClient);
        FSockets.removeAll(upstream);
        ::close(AClient);
        if (upstream >= 0)
            ::close(upstream);
    }

    int FUpstreamPort;
    int FListener = -1;
    int FPort = 0;
    std::atomic_bool FStop{false};
    std::atomic_int FHolding{0};
    mutable std::mutex FLock;
    QList<int> FSockets;
    std::list<std::thread> FConnections;
    std::thread FAccepting;
    TFault FFault = TFault::None;
    QByteArray FMatch;
    int FCount = 0;
    int FDelayMs = 0;
    QList<QByteArray> FSeen;
    QList<QByteArray> FFaulted;
};

} // namespace zelvo::test
