// Application messages, the operator's dialogs and the closing flag.

#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"

#include <QCoreApplication>
#include <atomic>
#include <utility>

namespace zelvo {

// Delivers application messages to subscribed listeners, shows the operator's dialogs and holds
// the closing flag. Sending and subscribing use GMessageManager, or the default manager while it
// is null. The dialog functions all pass through ShowDialog, which picks a presenter and runs it
// by way of Synchronize. The closing flag also steers dialogs: once it is set, a worker's box is
// logged instead of shown.
TMessageManager* GMessageManager = nullptr;

namespace {

std::atomic<bool> GTerminating{false};

QMutex GPresenterLock;
TDialogPresenter GPresenter;
TDialogPresenter GStandardPresenter;

// What a box says when no library of controls shows it.
bool LoggedOnly(TDialogKind, const QString& AText)
{
    LogE(QStringLiteral("Dialog without a user interface:") + AText);
    return false;
}

bool ShowDialog(TDialogKind AKind, const QString& AText, const TProc& AProc)
{
    // A worker must not wait for a user-interface thread that has stopped
    // taking work; the text still reaches the log.
    if (!IsMainThread() && IsTerminating()) {
        LogE(QStringLiteral("Dialog while closing:") + AText);
        return false;
    }
    bool answer = false;
    // The lambda writes to this frame by reference, so the call must not return before the lambda
    // has run.
    Synchronize([AKind, &AText, &AProc, &answer] {
        TDialogPresenter presenter;
        {
            // Held only for the copy, so a presenter may open another box or replace the presenter
            // without a deadlock.
            QMutexLocker lock(&GPresenterLock);
            presenter = GPresenter ? GPresenter : GStandardPresenter;
        }
        answer = presenter ? presenter(AKind, AText) : LoggedOnly(AKind, AText);
        // Runs whatever the answer was, even when the text was only logged.
        if (AProc)
            AProc();
    });
    return answer;
}

} // namespace

int TMessageManager::SubscribeToMessage(TListener AListener)
{
    QMutexLocker lock(&FLock);
    // Ids only count up, so the map's order is the order of subscription: with 1, 2 and 3 given
    // out and 2 removed, the next is 4.
    const int id = FNextId++;
    FListeners.emplace(id, std::move(AListener));
    return id;
}

void TMessageManager::Unsubscribe(int AId)
{
    QMutexLocker lock(&FLock);
    FListeners.erase(AId);
}

void TMessageManager::SendMessage(QObject* ASender, const QString& AText) const
{
    // Listeners run outside the lock: one may send or subscribe in turn.
    std::vector<TListener> listeners;
    {
        // The copy fixes who receives this message: a listener added during the loop first hears
        // the next one.
        QMutexLocker lock(&FLock);
        for (const auto& entry : FListeners)
            listeners.push_back(entry.second);
    }
    for (const TListener& listener : listeners)
        listener(ASender, AText);
}

// Keeps the manager it subscribed to, so the id goes back there even if GMessageManager changes
// later. FId's initialiser needs FManager set first, which the declaration order ensures.
TMessageSubscription::TMessageSubscription(TMessageManager::TListener AListener)
    : FManager(GMessageManager ? GMessageManager : &TMessageManager::DefaultManager()),
      FId(FManager->SubscribeToMessage(std::move(AListener)))
{
}

TMessageSubscription::~TMessageSubscription()
{
    if (FManager)
        FManager->Unsubscribe(FId);
}

// Clearing the source's manager keeps its destructor from ending the subscription taken over here.
TMessageSubscription::TMessageSubscription(TMessageSubscription&& AOther) noexcept
    : FManager(std::exchange(AOther.FManager, nullptr)), FId(AOther.FId)
{
}

TMessageSubscription& TMessageSubscription::operator=(TMessageSubscription&& AOther) noexcept
{
    if (this != &AOther) {
        if (FManager)
            FManager->Unsubscribe(FId);
        FManager = std::exchange(AOther.FManager, nullptr);
        FId = AOther.FId;
    }
    return *this;
}

TMessageManager& TMessageManager::DefaultManager()
{
    static TMessageManager manager;
    return manager;
}

void SendMessage(const QString& AString)
{
    SendMessage(nullptr, AString);
}

void SendMessage(QObject* ASender, const QString& AString)
{
    TMessageManager* manager = GMessageManager ? GMessageManager : &TMessageManager::DefaultManager();
    manager->SendMessage(ASender, AString);
}

TDialogPresenter SetDialogPresenter(TDialogPresenter APresenter)
{
    QMutexLocker lock(&GPresenterLock);
    // After the swap the parameter holds the previous presenter; an empty result means the
    // standard one was in use, and passing it back restores that.
    std::swap(GPresenter, APresenter);
    return APresenter;
}

void SetStandardDialogPresenter(TDialogPresenter APresenter)
{
    QMutexLocker lock(&GPresenterLock);
    GStandardPresenter = std::move(APresenter);
}

void Info(const QString& Msg, const TProc& AProcOk)
{
    ShowDialog(TDialogKind::Information, Msg, AProcOk);
}

void Warning(const QString& Msg, const TProc& AProc)
{
    ShowDialog(TDialogKind::Warning, Msg, AProc);
}

void Error(const QString& Msg, const TProc& AProc)
{
    ShowDialog(TDialogKind::Error, Msg, AProc);
}

void ShowMessage(const QString& Msg)
{
    ShowDialog(TDialogKind::Message, Msg, {});
}

bool Question(const QString& Msg)
{
    return ShowDialog(TDialogKind::Question, Msg, {});
}

bool IsTerminating()
{
    return GTerminating.load();
}

void Terminate()
{
    // Set before quit, so code that runs while the loop ends already sees it.
    GTerminating = true;
    QCoreApplication::quit();
}

void SetTerminating(bool AValue)
{
    GTerminating = AValue;
}

} // namespace zelvo
