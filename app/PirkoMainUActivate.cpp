// The main window's life: the start-up work of the first activation, the close
// handler, the window geometry, the timers and the two hidden double-clicks.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "LoginU.h"
#include "OptionsPage.h"
#include "OrvelClasses.h"
#include "OrvelDBUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"
#include "PirkoMainU.h"
#include "Report.h"
#include "ServerCalls.h"
#include "SvgIcon.h"
#include "TAniIndicator.h"
#include "TClickLabel.h"
#include "TMultiView.h"
#include "TicketPage.h"
#include "TicketTemplate.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

namespace zelvo {

bool GActivate = false;

bool TfrmMain::event(QEvent* AEvent)
{
    const bool handled = QWidget::event(AEvent);
    if (AEvent->type() == QEvent::Show && !FShown) {
        // What the first picture does not need waits until the window is on
        // the screen: the show event comes before the window is mapped.
        FShown = true;
        // The icon is drawn from its SVG in every size the window system may ask for; the
        // window manager takes it just as well once the window is there.
        QTimer::singleShot(0, this, [this] { setWindowIcon(SvgIcon(QStringLiteral(":/zelvo/logo.svg"))); });
        QTimer::singleShot(0, this, &TfrmMain::LogPrinterResolutions);
        QTimer::singleShot(0, this, &TfrmMain::BuildPages);
    }
    if (AEvent->type() == QEvent::WindowActivate)
        FormActivate();
    else if (AEvent->type() == QEvent::Show && !GActivate)
        // Without a window manager a shown window may never be activated; the
        // start-up work then follows the first show.
        QTimer::singleShot(0, this, &TfrmMain::FormActivate);
    return handled;
}

void TfrmMain::FormActivate()
{
    // Without the data module (the window on its own) there is nothing to start.
    if (GActivate || !Dm)
        return;
    GActivate = true;
    BuildPages();
    ConnectWindowLife();

    Dm->Init();
    // The secrets at rest: from the keyring, and into it when it answers for the first time.
    if (LoadIniSecrets({QStringLiteral("app.login.password"), QStringLiteral("proxy.password")}))
        Dm->SaveData(true);
    labVersion->setText(QStringLiteral("Version ") + Dm->GetDatabaseVersionStr());
    LoadAppParams(this);

    MultiView1->setDrawerWidth(200);
    MultiView1->hideMaster();

    // The home page's background and the old login overlay fill their parents
    // through their layouts.
    if (tcMain->currentIndex() != PageIndex(TMainPage::TicketMenu))
        tcMain->setCurrentIndex(PageIndex(TMainPage::TicketMenu)); // runs tcMainChange
    else
        tcMainChange();
    rectLogin->hide();

    IsDoLogin = true;
    FormResize();
    Delay(11);

    LoadPrintTemplate();

    // The status line stays empty until the login names the server.
    labInfo->clear();
    labInfo->setVisible(ParamStrContains(QStringLiteral("localhost")));
    Delay(11);

    btnMenu->setEnabled(false);
    TfraLogin::Check(loMain, [this](TfraLogin* AFrame) { return Login(AFrame); });
}

// The handlers are wired when the window is first used: before its first
// activation there is no page to refresh and nothing to show.
void TfrmMain::ConnectWindowLife()
{
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TfrmMain::Timer2Timer);
    connect(labVersion, &TClickLabel::doubleClicked, this, &TfrmMain::labVersionDblClick);
    connect(lbCaptionMain, &TClickLabel::doubleClicked, this, &TfrmMain::lbCaptionMainDblClick);
}

void TfrmMain::LoadPrintTemplate()
{
    zelvo::LoadPrintTemplate(*TicketBeleg);
}

void TfrmMain::closeEvent(QCloseEvent* AEvent)
{
    if (!FQuitDuringSale && (FAskingToQuit || FServerCalls->SaleRunning())) {
        AEvent->ignore();
        if (!FAskingToQuit)
            CloseDuringSale();
        return;
    }
    FormClose();
    QWidget::closeEvent(AEvent);
}

void TfrmMain::CloseDuringSale()
{
    if (!FCloseWaiting) {
        // The sale's reply is handled (journaled, shown or printed, told) before the window goes.
        FCloseWaiting = true;
        LogI(QStringLiteral("Close:waiting for the running sale"));
        if (!labSaleWait) {
            labSaleWait = new QLabel(QStringLiteral("Ein Verkauf läuft noch. Bitte warten …"), this);
            labSaleWait->setObjectName(QStringLiteral("labSaleWait"));
            labSaleWait->setAccessibleName(labSaleWait->text());
            labSaleWait->setAlignment(Qt::AlignCenter);
            labSaleWait->setStyleSheet(
                QStringLiteral("background: rgba(0, 0, 0, 190); color: white; "
                               "font-size: 28px; padding: 24px; border-radius: 12px;"));
        }
        labSaleWait->adjustSize();
        labSaleWait->move((width() - labSaleWait->width()) / 2, (height() - labSaleWait->height()) / 2);
        labSaleWait->show();
        labSaleWait->raise();
        AniInd->raise();
        return;
    }
    FAskingToQuit = true;
    const bool quit =
        Question(QStringLiteral("Trotzdem beenden? Das Ergebnis des laufenden Verkaufs ist dann unbekannt."));
    FAskingToQuit = false;
    // The close runs once this one, which is being refused, has returned.
    const auto closeLater = [this] { QTimer::singleShot(0, this, &QWidget::close); };
    // The sale may have ended while the question was open: the window closes as it waited to.
    if (!FServerCalls->SaleRunning())
        return closeLater();
    if (!quit)
        return;
    LogI(QStringLiteral("Close:ended during a running sale"));
    fraTickets->AbandonPurchase();
    FQuitDuringSale = true;
    FServerCalls->DropReplies();
    // Nobody waits for the reply any more.
    if (AppRestClient)
        AppRestClient->DSRestConnection1->AbortCalls();
    closeLater();
}

void TfrmMain::ServerCallEnded()
{
    // A close waited for this sale; it goes on once the hand-over has returned.
    if (FCloseWaiting && !FServerCalls->SaleRunning())
        QTimer::singleShot(0, this, [this] {
            if (!FAskingToQuit && !FServerCalls->SaleRunning())
                close();
        });
}

void TfrmMain::FormClose()
{
    // Without the data module (the window on its own) no settings were loaded to store into.
    if (Dm) {
        if (tcMain->activeTab() == tiOptions)
            fraOptions->SetOptions(QString(), false);
        SaveAppParams(this);
    }
    if (fraTickets)
        fraTickets->FreeTables();
}

void TfrmMain::Timer1Timer()
{
    if (tcMain->activeTab() == tiLog)
        MergeLog(mmLog);
}

void TfrmMain::Timer2Timer()
{
    // The "Ticket" tile: fetch the catalogue.
    Layout1->click();
}

void TfrmMain::labVersionDblClick()
{
    Info(stVersionInfo ? stVersionInfo->Text() : QString());
}

void TfrmMain::lbCaptionMainDblClick()
{
    SaveLogFile();
    TFileLauncher::Open(GetLogFileName(QStringLiteral("log"), true), QString());
}

void SaveAppParams(QWidget* AForm)
{
    SetIni(QStringLiteral("app.left"), AForm->x());
    SetIni(QStringLiteral("app.top"), AForm->y());
    SetIni(QStringLiteral("app.width"), AForm->width());
    SetIni(QStringLiteral("app.height"), AForm->height());
}

void LoadAppParams(QWidget* AForm)
{
    const int left = GetIniInt(QStringLiteral("app.left"), 0);
    const int top = GetIniInt(QStringLiteral("app.top"), 0);
    const int width = GetIniInt(QStringLiteral("app.width"), 0);
    const int height = GetIniInt(QStringLiteral("app.height"), 0);
    if (left == 0 || top == 0 || width == 0 || height == 0)
        return;
    AForm->move(left, top);
    AForm->resize(width, height);
}

void LoadPrintTemplate(Report& AReport)
{
    try {
        const QString user = GetIni(QStringLiteral("report.template.user"), QString());
        if (user.isEmpty()) {
            AReport.loadFromResource(ChosenBuiltInTemplate());
            return;
        }
        const QString file = AddPathDelim(GLocalDatabase.Path) + user;
        if (QFile::exists(file))
            AReport.loadFromFile(file);
        else
            AReport.clear();
    } catch (const std::exception& e) {
        LogE(QStringLiteral("LoadPrintTemplate:") + ExceptionMessage(e));
        ShowMessage(QStringLiteral("Druckvorlage kann nicht geladen werden."));
    }
}

} // namespace zelvo
