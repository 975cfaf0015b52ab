#pragma once

// The update frame: after a good login it compares the system server's update
// offers with the installed build, and when a newer one is offered it slides
// over the main area, downloads the archive and its signature with a progress
// gauge, installs the verified archive over the program folder and restarts
// the new program, which then logs in by itself.

#include "OrvelControls.h"
#include "TOverlaySlide.h"
#include "UpdateSignature.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class QTimer;

namespace zelvo {

class TArcGauge;

// The outcome of comparing the offers with the last installed download.
struct TUpdateChoice
{
    // The offer to install; empty when nothing goes ahead.
    QString Candidate;
    // The information line of the check; empty when no offer differed from the last download.
    QString LogText;
    // The offer holds the installed version: it becomes the last download.
    QString StoreAsLast;
};

// Own, group and ".all" offer, first one that differs (ignoring case) from ALast wins. With
// ARunning, the running release's version word, an offer that is not newer than the running build
// is discarded whatever ALast says (a development build passes none).
TUpdateChoice ChooseUpdate(const QString& ALast, const QString& AOwn, const QString& AGroup,
                           const QString& AAll, const QString& ARunning = {});

// The download progress in per cent of AExpected, halves rounded to the even neighbour.
int DownloadPercent(qint64 AReceived, qint64 AExpected);
// The size the gauge measures against: the announced length, or 25 MiB when there is none.
qint64 ExpectedDownloadSize(qint64 AAnnounced);
// How long each progress event holds the download so that the gauge can follow.
int DownloadPacingMs(qint64 AExpected);

class TfraUpdate : public QWidget
{
    Q_OBJECT

public:
    // Decides from the offers of the system session reply; when an update goes ahead, lays the
    // frame over AOwner and asks the operator or installs at once. Returns the frame, or none.
    static TfraUpdate* Check(QWidget* AOwner);

    explicit TfraUpdate(QWidget* AOwner);
    ~TfraUpdate() override;

    // First press: download, verify and install. After a good installation: restart.
    void btnJaOkClick();
    // Slides the frame out of view; nothing is installed.
    void btnNeinClick();
    // Downloads AUrl into AFile with the gauge following: "ok" or "Fehler:DownloadFile: ...".
    // Runs on a worker; the gauge work is handed to the user-interface thread.
    QString DownloadFile(const QString& AUrl, const QString& AFile);
    // The dots of labAction cycle one, two, three.
    void Timer1Timer();

    // Progress events of the download, on the user-interface thread.
    void IdHTTP1WorkBegin(qint64 AWorkCountMax);
    void IdHTTP1Work(qint64 AWorkCount);

    // Starts the program file with its arguments while this program ends. Tests replace it.
    using TRestart = std::function<void(const QString& AFile, const QStringList& AArgs)>;
    static TRestart Restart;

    qint64 BytesToTransfer = 0;
    QString RestartFile;
    QString DownloadUrl;
    bool DownloadForce = false;
    bool DownloadConfirm = false;

    // Controls, named like their object names
    QWidget* Rectangle1;
    TArcGauge* Gauge;
    QWidget* Layout2;
    TLabel* labAction;
    QWidget* Layout1;
    TLabel* lbCheckServer;
    TLabel* lbConfirmation;
    QWidget* laButtons;
    QPushButton* btnJaOk;
    TLabel* lbJaOk;
    QPushButton* btnNein;
    QTimer* Timer1;

    // Time of each slide of the frame.
    static constexpr int SlideMs = TOverlaySlide::DurationMs;

protected:
    // Tab runs round the frame's own controls, never to the window behind it.
    bool focusNextPrevChild(bool ANext) override;

private:
    void BuildControls();
    // The downloaded archive and its signature, in the program folder.
    QString ArchiveFile() const;
    // Installs the verified archive; "ok" or the failure's log text.
    QString Install();
    void Installed();
    // Tells the operator, logs locally and remotely, and slides the frame away.
    void Refuse(const QString& AOperatorText, const QString& ALogText);
    // The program folder cannot take the update: logs locally and remotely, tells the operator
    // that the current version could not be moved; the frame stays without buttons.
    void NotMoved(const QString& ALogText);
    void WriteRestartSettings();

    TOverlaySlide* FSlide;
    bool FRunning = false;
};

} // namespace zelvo
