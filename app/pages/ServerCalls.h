#pragma once

// The application server's generic operation as the pages call it: on a worker, while the busy
// indicator turns, with the reply handled on the user-interface thread. One object of the window,
// shared by its pages, so that a close knows whether a sale still waits for its reply.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QWidget;

namespace zelvo {

// Operation identifiers of the application server.
inline const QString KIdCatalogue = QStringLiteral("e18d5367-3a50-4907-80a6-53da0a5e87d9");
inline const QString KIdPurchase = QStringLiteral("8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0");
inline const QString KIdCheck = QStringLiteral("fbe591ad-c394-4c0e-96c8-3abcea1740c3");
inline const QString KIdCancel = QStringLiteral("a68858c6-6041-412a-8ac2-688647227147");

class TServerCalls : public QObject
{
    Q_OBJECT

public:
    using TReply = std::function<void(const QString& AReply)>;
    using TFailed = std::function<void(const QString& AText)>;

    // ABusy: the indicator that turns while a call runs.
    explicit TServerCalls(QWidget* ABusy, QObject* AParent = nullptr);

    // Runs the server operation AId with AParams on a worker and returns at once. AReply gets the
    // reply on the user-interface thread. A failed call, or a reply that is an error text, goes
    // to AFailed with the text for the operator instead, the indicator stopped already; without
    // AFailed one dialog tells it. Nothing is handled once AContext has gone.
    void GetMethod(const QString& AId, const QString& AParams, QObject* AContext, TReply AReply,
                   TFailed AFailed = {});
    // True when a request of operation AId has been sent and its reply is not yet handled: the
    // press APress then does nothing (logged once per request).
    bool IgnoredWhileRunning(const QString& AId, const QString& APress);
    // True while a purchase or a cancel waits for its reply.
    bool SaleRunning() const;
    // Replies still to come are dropped: the window ends during a sale, which has been journaled
    // as of unknown outcome already.
    void DropReplies() { FDropReplies = true; }

signals:
    // A request of AId has ended, its reply handled or failed.
    void Ended(const QString& AId);

private:
    void EndRequest(const QString& AId);

    QPointer<QWidget> FBusy;
    bool FDropReplies = false;
    // Requests in flight per operation identifier (lower case), and the operations whose ignored
    // presses were logged while they run.
    QHash<QString, int> FRunningRequests;
    QSet<QString> FIgnoredPressLogged;
};

} // namespace zelvo
