#pragma once

// The application shell's services: application messages, the operator's
// dialogs, the closing flag, the platform's debug log and the start-up
// information block. What works on controls is in widgets/OrvelFMXControls.h.

#include "OrvelThreading.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>

class QObject;

namespace zelvo {

// ---------------------------------------------------------------------------
// Application messages: a text (command word, optionally "|" and one
// argument) and the object that sent it, or none.

class TMessageManager
{
public:
    using TListener = std::function<void(QObject* ASender, const QString& AText)>;

    // The listener stays subscribed until Unsubscribe with the returned id.
    int SubscribeToMessage(TListener AListener);
    void Unsubscribe(int AId);
    // Runs every listener on the calling thread before it returns.
    void SendMessage(QObject* ASender, const QString& AText) const;

    static TMessageManager& DefaultManager();

private:
    mutable QMutex FLock;
    std::map<int, TListener> FListeners;
    int FNextId = 1;
};

// The application's message manager, taken by the unit initialisation.
extern TMessageManager* GMessageManager;

// A listener subscribed to GMessageManager for as long as this object lives.
class TMessageSubscription
{
public:
    TMessageSubscription() = default;
    explicit TMessageSubscription(TMessageManager::TListener AListener);
    ~TMessageSubscription();
    TMessageSubscription(const TMessageSubscription&) = delete;
    TMessageSubscription& operator=(const TMessageSubscription&) = delete;
    TMessageSubscription(TMessageSubscription&& AOther) noexcept;
    TMessageSubscription& operator=(TMessageSubscription&& AOther) noexcept;

private:
    TMessageManager* FManager = nullptr;
    int FId = 0;
};

void SendMessage(const QString& AString);
void SendMessage(QObject* ASender, const QString& AString);

// ---------------------------------------------------------------------------
// Dialogs. Every box goes through one presenter, which shows it modally and
// returns when the operator has closed it; the callback runs afterwards on
// the user-interface thread. Called from a worker, the box is handed to the
// user-interface thread and the worker waits for it.

enum class TDialogKind
{
    Information,
    Warning,
    Error,
    Message, // the plain message box
    Question // "Ja" and "Nein"
};

// Shows the box and returns true for "OK" or "Ja", false for "Nein" (or a
// question closed without an answer).
using TDialogPresenter = std::function<bool(TDialogKind AKind, const QString& AText)>;

// Replaces the presenter and returns the previous one; an empty presenter
// restores the standard message box. Tests install one that records the text
// and answers at once.
TDialogPresenter SetDialogPresenter(TDialogPresenter APresenter);
// The standard message box, installed by the widget library's application
// object (TApplication). Without one a box reaches the log only and is
// answered as closed without an answer.
void SetStandardDialogPresenter(TDialogPresenter APresenter);

void Info(const QString& Msg, const TProc& AProcOk = {});
void Warning(const QString& Msg, const TProc& AProc = {});
void Error(const QString& Msg, const TProc& AProc = {});
void ShowMessage(const QString& Msg);
// Asks Msg with "Ja" and "Nein"; true when the operator answered "Ja".
bool Question(const QString& Msg);

// ---------------------------------------------------------------------------
// Closing

// True once the application has been asked to terminate, and afterwards.
bool IsTerminating();
// Sets the closing flag and ends the message loop.
void Terminate();
// The flag itself: cleared by the unit initialisation, set by the
// application object when the message loop is asked to end.
void SetTerminating(bool AValue);

// ---------------------------------------------------------------------------
// The in-memory log

// Appends the lines of the in-memory log that the list does not hold yet.
void MergeLog(QStringList& AStrings);
// The log's lines from AFirst on, copied under one hold of its lock.
QStringList LogLinesFrom(int AFirst);

// ---------------------------------------------------------------------------
// Platform

// Sends a line to the platform's debug log (the Qt message log). "%"
// directives take the values in order; a format whose directives do not
// match the values is sent as it reads.
void LogFmx(const QString& AFormat, const QVariantList& AParams = {});
bool IsTablet();
QString GetPlatformName();
// The operating system's name, version and kernel build.
QString GetDeviceInfo();
// A date and time in the operating system's regional form.
QString SystemDateTimeToStr(const QDateTime& ADateTime);

class TFileLauncher
{
public:
    // Opens a document with its default application; an executable file is
    // started with the blank-separated Parameters. The outcome is not checked.
    static void Open(const QString& FilePath, const QString& Parameters);
};

// ---------------------------------------------------------------------------
// Start-up information

// Program file, its date, device, build kind and form factor; built by the
// unit initialisation for the start-up block.
extern QString GConfig;

// Writes the start-up information block to the log, ASuffix as a line of its
// own when given.
void AppendStartUpInfo(const QString& ASuffix);

void InitOrvelFMXUtils();
void FinalOrvelFMXUtils();

} // namespace zelvo
