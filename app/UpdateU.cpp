/*
 * Decides whether a release offered by the system server should be installed, shows an overlay for
 * it, fetches the archive and its signature, has InstallUpdate() put them in place and restarts
 * the program. Check() feeds the settings and offers to ChooseUpdate() and creates the frame only
 * when a candidate remains. From there btnJaOkClick() drives everything: the first run downloads
 * and installs, and once Installed() has tagged the caption with 1, the next click saves the
 * settings and restarts. Downloads and installation run through FutureExec(), and progress comes
 * back to the controls through Synchronize(). RestartFile links the steps: it is set before
 * Install() and cleared when that fails.
 */
#include "UpdateU.h"

#include "DataModuleU.h"
#include "Exceptions.h"
#include "HttpClient.h"
#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "ReleaseBuild.h"
#include "TAccessible.h"
#include "TArcGauge.h"
#include "UpdateInstall.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

namespace zelvo {

namespace {

// Holds the whole address of the last download, not just its version; ChooseUpdate() compares
// offers with it.
const QString KLast = QStringLiteral("app.update.download.last");
const QString KKey = QStringLiteral("app.update.download.key");
const QString KKeyStr = QStringLiteral("app.update.download.keystr");
const QString KArchiveName = QStringLiteral("download.zip");

const QString KUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 5.1; rv:2.0b8) Gecko/20100101 Firefox/4.0b8");
const QByteArray KAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr int KReadTimeoutMs = 30000;
constexpr int KMaxRedirects = 35;
// 25 * 1024 * 1024 bytes, assumed as the total when the server announces no length.
constexpr qint64 KSizeWithoutLength = 26214400;
constexpr qint64 KLargeDownload = 5000000;
constexpr qint64 KMegabyteTextFrom = 10000;
constexpr int KRestartDelayMs = 2222;

const QString KKept = QStringLiteral("\nDie bisherige Version bleibt installiert.");

// The selectors go by object name, so each must match the name given in BuildControls() or the
// constructor; a renamed control silently loses its look.
const QString KStyle = QStringLiteral(R"(
QWidget#Rectangle1 { background: rgba(8, 7, 7, 195); }
TArcGauge#Gauge { color: #ffffff; }
QLabel#labAction { color: #ffffff; font-size: 16px; }
QLabel#lbCheckServer { color: #ffffff; font-size: 24px; }
QLabel#lbConfirmation { color: #ffffff; font-size: 16px; }
QLabel#lbJaOk { color: #696969; font-size: 28px; background: transparent; border: none; }
QPushButton#btnJaOk, QPushButton#btnNein {
    background: #e6e6e6; color: #696969; border: 1px solid #b0b0b0; border-radius: 6px; font-size: 28px;
    min-height: 0; padding: 0; outline: none;
}
QPushButton#btnJaOk:focus { border: 2px solid #2a9d8f; }
)");

bool Differs(const QString& AOffer, const QString& ALast)
{
    // An empty offer means there is none, and so never counts as different.
    return !AOffer.isEmpty() && AOffer.compare(ALast, Qt::CaseInsensitive) != 0;
}

QString Offer(const QString& AKey)
{
    // Without a loaded server configuration every offer is empty, and Check() then finds nothing
    // to install.
    return stRestIni ? stRestIni->GetValuesValue(AKey) : QString();
}

// The download is the program's own traffic to its release server: no proxy of the operator's
// settings, the TLS peer verified (with the system server's extra CA, if any).
void ConfigureClient(HttpClient& AClient)
{
    AClient.setProxy({}, 0);
    AClient.setFollowRedirects(true, KMaxRedirects);
    AClient.setReadTimeout(KReadTimeoutMs);
    AClient.setUserAgent(KUserAgent);
    AClient.setRequestHeader("Accept", KAccept);
    AClient.setCaFile(GetIni(QStringLiteral("sys.rest.cafile"), QString()));
}

void LogRemote(const QString& AText)
{
    LogE(AText);
    SendMessage(QStringLiteral("LogE|") + AText);
}

// Downloads AUrl into AFile: "ok", or the failure as the log and the system server get it.
QString Fetch(HttpClient& AClient, const QString& AUrl, const QString& AFile)
{
    // Failures come back as text instead of an exception, so the caller tests a single string with
    // IsResultOk(). A failing disconnect() counts as a failed download too.
    try {
        AClient.download(AUrl, AFile);
        AClient.disconnect();
        LogI(QStringLiteral("DownloadFile:Completed"));
        return QStringLiteral("ok");
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Fehler:DownloadFile: ") + ExceptionMessage(e);
        LogRemote(text);
        return text;
    }
}

} // namespace

// The first offer that differs from the last download wins, in the order own, group, all; the
// others are not looked at, even if the winner is then discarded for its version. Nothing is saved
// here: Check() stores StoreAsLast.
TUpdateChoice ChooseUpdate(const QString& ALast, const QString& AOwn, const QString& AGroup,
                           const QString& AAll, const QString& ARunning)
{
    TUpdateChoice choice;
    QString log;
    if (Differs(AOwn, ALast)) {
        choice.Candidate = AOwn;
        log = QStringLiteral("UpdateCheck:DownloadSerialUid;");
    } else if (Differs(AGroup, ALast)) {
        choice.Candidate = AGroup;
        log = QStringLiteral("UpdateCheck:DownloadSuffix;");
    } else if (Differs(AAll, ALast)) {
        choice.Candidate = AAll;
        log = QStringLiteral("UpdateCheck:DownloadAll;");
    } else {
        // Nothing new: LogText stays empty as well, so Check() neither logs nor sends anything.
        return choice;
    }

    // The database may have forgotten what is installed (a fresh folder, an empty entry); the
    // running release has not: it stands in for the last download when it is newer.
    QString from = UpdateVersionWord(ALast);
    const QString to = UpdateVersionWord(choice.Candidate);
    // Words of ten characters are compared as text, which puts them in order only because their
    // lengths are equal. With last 0000000007, running 0000000008 and offer 0000000008, from
    // becomes 0000000008 and the offer is discarded as the same version instead of being installed
    // again.
    if (ARunning.size() == 10 && to.size() == 10 && (from.size() != 10 || from < ARunning))
        from = ARunning;
    // With no two comparable words the candidate is kept, so the update goes ahead.
    if (from.size() != 10 || to.size() != 10) {
        log += QStringLiteral("Invalid version format;VersionFrom=") + from + QStringLiteral(";VersionTo=") +
               to + QStringLiteral(";Updating...");
    } else if (from == to) {
        // The same release under another address: remembering that address makes Differs() false
        // at the next check, so the offer does not come up again.
        choice.StoreAsLast = choice.Candidate;
        choice.Candidate.clear();
        log += QStringLiteral("Same version;Version=") + from +
               QStringLiteral(";Discarding update;\"download.last\" renamed");
    } else if (from > to) {
        // Nothing is stored here, so the older offer is weighed and logged again at each check for
        // as long as it stands.
        choice.Candidate.clear();
        log += QStringLiteral("Newer version already installed;VersionFrom=") + from +
               QStringLiteral(";VersionTo=") + to + QStringLiteral(";Discarding update");
    } else {
        log += QStringLiteral("Download=") + choice.Candidate + QStringLiteral(";VersionFrom=") + from +
               QStringLiteral(";VersionTo=") + to + QStringLiteral(";Updating...");
    }
    choice.LogText = log;
    return choice;
}

int DownloadPercent(qint64 AReceived, qint64 AExpected)
{
    // Also guards the division below.
    if (AExpected <= 0)
        return 0;
    // Whole-number arithmetic that rounds halves to the even neighbour. 1 of 200 gives 0 with rest
    // 100, a tie on an even 0, so 0; 3 of 200 gives 1 with rest 100, a tie on an odd 1, so 2.
    const qint64 scaled = AReceived * 100;
    qint64 percent = scaled / AExpected;
    const qint64 twiceRest = 2 * (scaled % AExpected);
    if (twiceRest > AExpected || (twiceRest == AExpected && percent % 2 != 0))
        ++percent;
    return static_cast<int>(percent);
}

qint64 ExpectedDownloadSize(qint64 AAnnounced)
{
    // Zero and negative values both mean that no length was announced. The result is therefore
    // always positive and can be divided by.
    return AAnnounced > 0 ? AAnnounced : KSizeWithoutLength;
}

int DownloadPacingMs(qint64 AExpected)
{
    // The wait after each progress report. Large downloads get the short one, as they bring more
    // reports: 5000000 bytes wait 8 ms, 4999999 bytes wait 33 ms.
    return AExpected >= KLargeDownload ? 8 : 33;
}

// Held in a variable, so another action can be put in its place. File and arguments are captured
// by value because the task outlives the call and possibly the frame.
TfraUpdate::TRestart TfraUpdate::Restart = [](const QString& AFile, const QStringList& AArgs) {
    // The launch waits on a worker while this program ends; the application object waits for
    // the thread pool before the process goes.
    TaskExecSync([AFile, AArgs] {
        QThread::msleep(KRestartDelayMs);
        TFileLauncher::Open(AFile, AArgs.join(u' '));
    });
    // Reached while the task above is still sleeping, which gives this program its head start to
    // end before the new one is launched.
    Terminate();
};

// Returns nullptr when there is nothing to install, otherwise the new frame, which belongs to
// AOwner as its Qt parent.
TfraUpdate* TfraUpdate::Check(QWidget* AOwner)
{
    ZASSERT(AOwner);
    const QString serialUid = GetIni(QStringLiteral("app.serial.uid"), QString());
    const QString platform = GetPlatformName();
    const QString prefix = QStringLiteral("update.download.");
    // For serial A17 on platform P the three keys are update.download.A17, update.download.P.7 and
    // update.download.P.all, so the group is picked by the last character of the serial.
    const TUpdateChoice choice =
        ChooseUpdate(GetIni(KLast, QString()), Offer(prefix + serialUid),
                     Offer(prefix + platform + u'.' + serialUid.right(1)),
                     Offer(prefix + platform + QStringLiteral(".all")), BuildVersionWord());
    // Must come before the return for an empty candidate: StoreAsLast is set exactly when the
    // candidate was cleared as the same version.
    if (!choice.StoreAsLast.isEmpty())
        SetIni(KLast, choice.StoreAsLast);
    if (!choice.LogText.isEmpty()) {
        LogI(choice.LogText);
        SendMessage(QStringLiteral("LogI|") + choice.LogText);
    }
    if (choice.Candidate.isEmpty())
        return nullptr;

    auto* frame = new TfraUpdate(AOwner);
    frame->FSlide->In();
    frame->DownloadForce = Offer(QStringLiteral("update.force")) == QStringLiteral("1");
    frame->DownloadConfirm = Offer(QStringLiteral("update.confirm")) == QStringLiteral("1");
    frame->DownloadUrl = choice.Candidate;
    frame->btnJaOk->setFocusPolicy(Qt::StrongFocus);
    frame->btnJaOk->setFocus();

    // Force takes away the choice: with confirm a lone Ok button starts the update, without it the
    // update starts by itself. Without force both buttons stay, and confirm only changes a text in
    // btnJaOkClick().
    if (frame->DownloadForce) {
        frame->lbCheckServer->setText(QStringLiteral("Ein Update ist verfügbar und wird installiert."));
        frame->lbConfirmation->hide();
        if (frame->DownloadConfirm) {
            SetCaption(frame->lbJaOk, QStringLiteral("Ok"));
            frame->btnNein->hide();
            AlignCenter(frame->btnJaOk);
        } else {
            frame->btnJaOk->hide();
            frame->btnNein->hide();
            // Started from the message loop, so that the login that called the check completes.
            QTimer::singleShot(0, frame, [frame] { frame->btnJaOkClick(); });
        }
    }
    return frame;
}

TfraUpdate::TfraUpdate(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("fraUpdate"));
    SetCovering(this);
    setStyleSheet(KStyle);
    // Comes before the timer, whose handler reads labAction.
    BuildControls();

    FSlide = new TOverlaySlide(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TfraUpdate::Timer1Timer);
    Timer1->start();

    labAction->hide();
    hide();
    // The owner fills its children when they are polished; polishing now keeps that from undoing
    // the start position of the slide.
    ensurePolished();
}

TfraUpdate::~TfraUpdate() = default;

bool TfraUpdate::focusNextPrevChild(bool ANext)
{
    // On its way out of view the frame hands the focus on as any control does.
    return isVisible() ? FocusNextWithin(this, ANext) : QWidget::focusNextPrevChild(ANext);
}

void TfraUpdate::BuildControls()
{
    Rectangle1 = Named(new QWidget(this), "Rectangle1");
    Rectangle1->setAttribute(Qt::WA_StyledBackground);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Rectangle1);

    auto* column = new QWidget(Rectangle1);
    column->setFixedSize(370, 530);
    auto* outer = new QVBoxLayout(Rectangle1);
    // The two stretches centre the column in what the bottom margin leaves, so it sits about 55
    // pixels above the true middle.
    outer->setContentsMargins(0, 0, 0, 111);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();

    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    Gauge = Named(new TArcGauge(column), "Gauge");
    Gauge->setFixedSize(238, 238);
    Gauge->setDisplayText(QStringLiteral("0,000 MB"));
    rows->addWidget(Gauge, 0, Qt::AlignHCenter);

    Layout2 = Named(new QWidget(column), "Layout2");
    // The fixed height keeps the row's place while labAction is hidden, so nothing below jumps
    // when it appears.
    Layout2->setFixedHeight(43);
    labAction = Named(new TLabel(QStringLiteral("Warte auf Download..."), Layout2), "labAction");
    labAction->setFixedSize(180, 22);
    labAction->setAlignment(Qt::AlignCenter);
    labAction->setWordWrap(false);
    auto* actionRow = new QHBoxLayout(Layout2);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addWidget(labAction, 0, Qt::AlignCenter);
    rows->addWidget(Layout2);

    Layout1 = Named(new QWidget(column), "Layout1");
    Layout1->setFixedHeight(130);
    lbCheckServer =
        Named(new TLabel(QStringLiteral("Es ist ein Update verfügbar"), Layout1), "lbCheckServer");
    lbCheckServer->setAlignment(Qt::AlignCenter);
    lbCheckServer->setWordWrap(true);
    lbConfirmation = Named(new TLabel(QStringLiteral("Möchten Sie das Update jetzt installieren?"), Layout1),
                           "lbConfirmation");
    lbConfirmation->setAlignment(Qt::AlignCenter);
    lbConfirmation->setWordWrap(true);
    auto* texts = new QVBoxLayout(Layout1);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(lbCheckServer, 0, Qt::AlignTop);
    texts->addStretch();
    texts->addWidget(lbConfirmation, 0, Qt::AlignBottom);
    rows->addSpacing(22);
    rows->addWidget(Layout1);
    // The fixed rows need 238 + 43 + 22 + 130 + 50 = 483 of the column's 530 pixels; this stretch
    // takes the other 47 and keeps the buttons at the bottom.
    rows->addStretch();

    laButtons = Named(new QWidget(column), "laButtons");
    laButtons->setFixedHeight(50);
    btnJaOk = Named(new QPushButton(laButtons), "btnJaOk");
    btnJaOk->setFixedSize(150, 50);
    // The button's text lives in this child, not in the button itself. Its tag also tells
    // btnJaOkClick() which of its two jobs is due.
    lbJaOk = Named(new TCaption(btnJaOk), "lbJaOk");
    SetCaption(lbJaOk, QStringLiteral("Ja"));
    lbJaOk->setAlignment(Qt::AlignCenter);
    auto* jaFill = new QVBoxLayout(btnJaOk);
    jaFill->setContentsMargins(0, 0, 0, 0);
    jaFill->addWidget(lbJaOk);
    btnNein = Named(new QPushButton(QStringLiteral("Nein"), laButtons), "btnNein");
    btnNein->setFixedSize(150, 50);
    // Each button owns half of the row; a button alone gets the whole row, where AlignCenter
    // centres it.
    auto* buttons = new QHBoxLayout(laButtons);
    // Leaves 370 - 44 = 326 pixels, so each half of 163 has room for a button of 150.
    buttons->setContentsMargins(22, 0, 22, 0);
    buttons->addWidget(btnJaOk, 0, Qt::AlignLeft);
    buttons->addWidget(btnNein, 0, Qt::AlignRight);
    rows->addWidget(laButtons);

    connect(btnJaOk, &QPushButton::clicked, this, &TfraUpdate::btnJaOkClick);
    connect(btnNein, &QPushButton::clicked, this, &TfraUpdate::btnNeinClick);
}

void TfraUpdate::btnNeinClick()
{
    // The refusal is not stored, so the next check offers the same update again.
    FSlide->Out();
}

QString TfraUpdate::ArchiveFile() const
{
    return GetAppPath() + KArchiveName;
}

void TfraUpdate::btnJaOkClick()
{
    // Tag 1 is set by Installed() alone. This test comes first, so that a click after the
    // installation restarts and never downloads again.
    if (GetTag(lbJaOk) == 1) {
        if (!RestartFile.isEmpty()) {
            SendMessage(QStringLiteral("UpdateVersion"));
            // Has to precede Restart(), which begins to end this program.
            WriteRestartSettings();
            lbCheckServer->setStyleSheet(QStringLiteral("color: #ffffff;"));
            lbConfirmation->setText(QStringLiteral("Das Program startet jetzt neu, bitte warten..."));
            QStringList args;
            // Of this program's arguments only localhost is handed to the new one.
            if (ParamStrContains(QStringLiteral("localhost")))
                args.append(QStringLiteral("localhost"));
            Restart(RestartFile, args);
        }
        hide();
        return;
    }
    // The worker's Synchronize() calls need this thread to go on handling events during the
    // download, so a second click can arrive while the first is still in this method. Every way
    // out below must reset FRunning.
    if (FRunning)
        return;
    FRunning = true;

    if (DownloadConfirm)
        lbCheckServer->setText(QStringLiteral("Das Update wird installiert..."));
    lbConfirmation->hide();
    lbJaOk->setText(QStringLiteral("Ja"));
    btnJaOk->hide();
    btnNein->hide();
    Gauge->setDisplayText(FormatFileSize(0, TFileSizeUnit::MegaBytes));
    labAction->show();
    labAction->repaint();
    Delay(111);

    // A folder that cannot take the update is found before anything is fetched.
    try {
        PrepareProgramFolder(ExeName());
    } catch (const std::exception& e) {
        FRunning = false;
        NotMoved(QStringLiteral("Fehler:InstallUpdate: ") + ExceptionMessage(e));
        return;
    }
    const QString archive = ArchiveFile();
    // Copied so that the archive and the signature derive from one address.
    const QString url = DownloadUrl;
    QString result = FutureExec([this, url, archive] { return DownloadFile(url, archive); });
    if (!IsResultOk(result)) {
        FRunning = false;
        Refuse(QStringLiteral("Das Update konnte nicht heruntergeladen werden."), result);
        return;
    }
    // The signature travels beside the archive; without it nothing is installed.
    result = FutureExec([url, archive] {
        const QString signatureUrl = SignatureUrl(url);
        const QString signatureFile = archive + QStringLiteral(".sig");
        LogI(QStringLiteral("DownloadFile:Url=") + signatureUrl + QStringLiteral(";File=") + signatureFile);
        HttpClient client;
        ConfigureClient(client);
        return Fetch(client, signatureUrl, signatureFile);
    });
    if (!IsResultOk(result)) {
        FRunning = false;
        Refuse(QStringLiteral("Das Update wurde abgelehnt: Die Signatur des Updates fehlt."), result);
        return;
    }

    // Install() reads this as the program to replace, so it must be set first. It survives only a
    // successful installation, and the restart depends on it.
    RestartFile = ExeName();
    labAction->setText(QStringLiteral("Entpacken..."));
    const QString installed = Install();
    FRunning = false;
    if (IsResultOk(installed))
        Installed();
}

QString TfraUpdate::Install()
{
    struct TOutcome
    {
        QString Error;
        bool ProgramFolder = false;
        bool NotNewer = false;
    };
    // Filled by the worker and read once FutureExec() is back; the shared pointer keeps it alive
    // for both sides. The task captures no frame pointer, so it cannot touch the controls.
    auto outcome = std::make_shared<TOutcome>();
    const QString archive = ArchiveFile();
    const QString program = RestartFile;
    // The version comes from the address that was offered, not from the archive, and
    // InstallUpdate() receives it along with both files.
    const QString version = UpdateVersionWord(DownloadUrl);
    FutureExec([outcome, archive, version, program] {
        try {
            InstallUpdate(archive, archive + QStringLiteral(".sig"), version, program);
        } catch (const EUpdateInstall& e) {
            outcome->Error = e.message();
            outcome->ProgramFolder = e.cause() == TInstallFailure::ProgramFolder;
            outcome->NotNewer = e.cause() == TInstallFailure::NotNewer;
        } catch (const std::exception& e) {
            outcome->Error = ExceptionMessage(e);
        }
        // Only there to satisfy FutureExec(); the result travels in outcome.
        return QString();
    });
    if (outcome->Error.isEmpty())
        return QStringLiteral("ok");

    const QString text = QStringLiteral("Fehler:InstallUpdate: ") + outcome->Error;
    // A problem with the program's own folder is not the update's fault and gets its own message;
    // all other causes are reported as a refused update.
    if (outcome->ProgramFolder) {
        NotMoved(text);
        return text;
    }
    RestartFile.clear();
    LogRemote(text);
    // NotNewer is known from the cause, a bad signature only by the start of the message. That
    // prefix must stay as the verification writes it, or the failure is put down to the archive.
    const QString reason =
        outcome->NotNewer ? QStringLiteral("Es ist nicht neuer als die laufende Version.")
        : outcome->Error.startsWith(QStringLiteral("VerifyFileSignature:"))
            ? QStringLiteral("Die Signatur des Updates ist ungültig.")
            : QStringLiteral("Das Update-Archiv ist fehlerhaft oder enthält unzulässige Einträge.");
    Refuse(QStringLiteral("Das Update wurde abgelehnt: ") + reason, text);
    return text;
}

void TfraUpdate::NotMoved(const QString& ALogText)
{
    // Serves two callers: before the download nothing is set yet, after a failed Install() this
    // withdraws the restart.
    RestartFile.clear();
    LogRemote(ALogText);
    labAction->hide();
    LogAndError(QStringLiteral("Fehler: Aktuelle Version konnte nicht verschoben werden."));
}

void TfraUpdate::Installed()
{
    // Set outright because the percentage may have stopped short: 10485760 bytes measured against
    // the assumed 26214400 end at 40.
    Gauge->setValue(100);
    labAction->hide();
    lbCheckServer->setText(QStringLiteral("Das Update wurde erfolgreich installiert."));
    lbCheckServer->setStyleSheet(QStringLiteral("color: #32cd32;"));
    lbConfirmation->setText(QStringLiteral("Das Program wird jetzt neu gestartet."));
    lbConfirmation->show();
    lbJaOk->setText(QStringLiteral("Ok"));
    // From here on a click on the button means restart.
    SetTag(lbJaOk, 1);
    btnJaOk->setFocusPolicy(Qt::StrongFocus);
    AlignCenter(btnJaOk);
    btnJaOk->setFocus();
}

void TfraUpdate::Refuse(const QString& AOperatorText, const QString& ALogText)
{
    labAction->hide();
    // The callback may run after the frame has been destroyed; the guarded pointer is null then
    // and nothing happens.
    QPointer<TfraUpdate> self(this);
    Error(AOperatorText + KKept + QStringLiteral("\n\n") + ALogText, [self] {
        if (self)
            self->FSlide->Out();
    });
}

void TfraUpdate::WriteRestartSettings()
{
    const QString user = GetVar(QStringLiteral("app.user"));
    // Written at the restart click and not at the download, so an update that was refused or
    // failed is offered again.
    SetIni(KLast, DownloadUrl);
    SetIni(KKey, MyEncode(MyDateTimeToStr(QDateTime::currentDateTime()) + u'|' + user + u'|' +
                          GetVar(QStringLiteral("app.password"))));
    // The readable twin of the key is for people only: it never carries the password hash.
    SetIni(KKeyStr, MyDateTimeToStr(QDateTime::currentDateTime()) + u'/' + user);
    // On disk before the new program starts, which reads the key at its first activation.
    if (Dm)
        Dm->SaveData(true);
}

QString TfraUpdate::DownloadFile(const QString& AUrl, const QString& AFile)
{
    // Called through FutureExec(), so the controls may only be touched inside Synchronize(). A
    // zero BytesToTransfer makes IdHTTP1Work() ignore reports until IdHTTP1WorkBegin() has set the
    // size.
    Synchronize([this] {
        BytesToTransfer = 0;
        Gauge->setValue(0);
    });
    Delay(222);
    const QString folder = QFileInfo(AFile).path();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw Exception(QStringLiteral("DownloadFile:Cannot create the folder ") + folder);
    LogI(QStringLiteral("DownloadFile:Url=") + AUrl + QStringLiteral(";File=") + AFile);
    {
        // Proves that the file can be written before any traffic starts and empties an older one.
        // The block closes it again before the client writes to the same path.
        QFile file(AFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("DownloadFile:Cannot create ") + AFile + QStringLiteral(": ") +
                            file.errorString());
    }

    HttpClient client;
    ConfigureClient(client);
    // Captured by reference below, which holds because Fetch() returns only when the transfer is
    // over.
    bool begun = false;
    QPointer<TfraUpdate> self(this);
    // Runs inside the HTTP layer's callback: a failure there stops the transfer instead of
    // passing through it.
    client.setProgress([self, &begun](qint64 AReceived, qint64 ATotal) {
        try {
            // Captures locals by reference, so it relies on Synchronize() returning only after the
            // block has run. The frame is tested inside the block, on the thread that could
            // destroy it.
            Synchronize([&] {
                if (!self)
                    return;
                // The first report, even one with zero bytes, sets up the total that the later
                // ones are measured against.
                if (!begun) {
                    begun = true;
                    self->IdHTTP1WorkBegin(ATotal);
                }
                if (AReceived > 0)
                    self->IdHTTP1Work(AReceived);
            });
        } catch (const std::exception& e) {
            LogE(QStringLiteral("DownloadFile:Progress:") + ExceptionMessage(e));
            return false;
        }
        // False stops the transfer, here because the frame is gone or the program is ending.
        return self && !IsTerminating();
    });
    return Fetch(client, AUrl, AFile);
}

void TfraUpdate::IdHTTP1WorkBegin(qint64 AWorkCountMax)
{
    labAction->setFixedWidth(100);
    labAction->setText(QStringLiteral("Download..."));
    LogI(QStringLiteral("HttpWorkBegin:ContentLength=") +
         QString::number(AWorkCountMax > 0 ? AWorkCountMax : -1));
    LogI(QStringLiteral("HttpWorkBegin:AWorkCountMax=") + QString::number(AWorkCountMax));
    BytesToTransfer = ExpectedDownloadSize(AWorkCountMax);
}

void TfraUpdate::IdHTTP1Work(qint64 AWorkCount)
{
    if (BytesToTransfer == 0)
        return;
    Gauge->setValue(DownloadPercent(AWorkCount, BytesToTransfer));
    // Up to 10000 bytes the starting text stays.
    if (AWorkCount > KMegabyteTextFrom)
        Gauge->setDisplayText(FormatFileSize(AWorkCount, TFileSizeUnit::MegaBytes));
    // The worker waits in Synchronize() meanwhile, so this delay slows the transfer itself and not
    // just the display.
    Delay(DownloadPacingMs(BytesToTransfer));
}

void TfraUpdate::Timer1Timer()
{
    const QString text = labAction->text();
    const QString base = text.section(u'.', 0, 0);
    // Tested first because a text ending in three dots also ends in two. The label cycles
    // "Download..." to "Download." to "Download.." and back, keeping what precedes the first dot,
    // so a new action text joins in without resetting the timer.
    if (text.endsWith(QStringLiteral("...")))
        labAction->setText(base + u'.');
    else if (text.endsWith(QStringLiteral("..")))
        labAction->setText(base + QStringLiteral("..."));
    else
        labAction->setText(base + QStringLiteral(".."));
}

} // namespace zelvo
