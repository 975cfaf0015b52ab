#pragma once

// The program's one window: the tool bar, the page control with every page of
// the counter, the slide-in menu and the status line.
//
// The class is shared by several source files, one per area of work:
//   PirkoMainU.cpp         construction, resize, page state, navigation, menu
//   PirkoMainUBuild.cpp    the controls of the tool bar, pages and menu
//   PirkoMainUActivate.cpp first activation, close, geometry, timers, double-clicks
//   PirkoMainULogin.cpp    the login callback of the login frame
//   PirkoMainUHome.cpp     the home tiles and the ticket preview page
//   PirkoMainUMessages.cpp application messages and the error handler
//   PirkoMainUSales.cpp    the page "Verkäufe"
//   PirkoMainUShift.cpp    shifts and the shift report page
// Each area declares its members in its own block below. Controls are public
// members named like their object names, so code and tests reach them
// directly; tests may also use findChild with the same name. A page that is a
// class of its own (app/pages/) owns its controls; the window's members of the
// same names point to them.

#include "MainPages.h"
#include "OrvelControls.h"
#include "OrvelFMXControls.h"
#include "SalesJournal.h"
#include "TApplication.h"
#include "TClientLayout.h"
#include "TTabControl.h"

#include <QList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace zelvo {

class TAniIndicator;
class TClickLabel;
class TClientLayout;
class TGridLayout;
class TListBox;
class TMultiView;
class Report;
class ReportPreview;
class TfraCheck;
class TfraLogin;
class TfraOptions;
class TfraSales;
class TfraShift;
class TfraTickets;
class TServerCalls;
class TSwitch;
class UserDataSet;

class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    // How much the constructor builds: the whole window, or what the first
    // picture needs (tool bar, home page, status line) with the menu and the
    // other pages following once the window shows (BuildPages).
    enum class TBuild
    {
        Whole,
        HomeFirst
    };
    explicit TfrmMain(QWidget* AParent = nullptr, TBuild ABuild = TBuild::Whole);
    ~TfrmMain() override;

    // Builds and wires the pages after the home page; once.
    void BuildPages();

    // Client size and place the window is designed for.
    static constexpr int DesignWidth = 977;
    static constexpr int DesignHeight = 1051;
    static constexpr int DesignLeft = 700;
    static constexpr int DesignTop = 200;

    // ---- Page state ---------------------------------------------------------
    // Tool bar and menu for the active page: on the home page the menu button
    // (the menu's master button), elsewhere the back button and no menu.
    void SetState();
    // Makes ATab the active page with the slide transition; Reversed is the
    // way back. tcMainChange runs as part of the change.
    void SlideTo(TTabItem* ATab, TTransitionDirection ADirection = TTransitionDirection::Normal);

    // ---- Tool bar -----------------------------------------------------------
    QFrame* tbMain;
    TClickLabel* lbCaptionMain;
    QWidget* Layout27;
    QToolButton* btnBack;
    TAniIndicator* AniInd;
    QToolButton* testButton3;
    QToolButton* btnMenu;
    QWidget* Layout28;
    QToolButton* btnExit;

    // ---- Main area: pages, the old login overlay and the slide-in menu ------
    // Frames laid over the window (login, update) are created with loMain as
    // their parent and then fill it.
    TClientLayout* loMain;
    TTabControl* tcMain;
    QFrame* rectLogin;
    TMultiView* MultiView1 = nullptr;
    TListBox* ListBox1 = nullptr;
    QPushButton* testListBoxItem1 = nullptr;
    QPushButton* ListBoxItem2 = nullptr;
    QPushButton* ListBoxItem3 = nullptr;
    QPushButton* ListBoxItem4 = nullptr;
    QPushButton* ListBoxItemSales = nullptr;
    QPushButton* ListBoxItem5 = nullptr; // "Abmelden"
    QPushButton* testButton;
    QPlainTextEdit* testMemo;

    // ---- Status line and timers ----------------------------------------------
    TLabel* labInfo;
    TClickLabel* labVersion;
    QTimer* Timer1;
    QTimer* Timer2;

    // ---- Pages, in index order (TMainPage) -------------------------------------
    TTabItem* tiTicketMenu;     // 0: home
    TTabItem* tiCreateTicket;   // 1: ticket buttons
    TTabItem* tiTicketVorschau; // 2: print preview
    TTabItem* tiCheckCancel;    // 3: check or cancel a ticket
    TTabItem* tiCancelTicket;   // 4
    TTabItem* tiAbschlag;       // 5
    TTabItem* tiPrintDesigner;  // 6
    TTabItem* tiOptions;        // 7: options
    TTabItem* tiLog;            // 8: log
    TTabItem* tiSales;          // 9: sales of a day
    TTabItem* tiShift;          // 10: shift report after a log off

    // Page 0: background and the four tiles
    QFrame* Rectangle1;
    TGridLayout* GridLayout1;
    QToolButton* Layout1;
    QToolButton* Layout2;
    QToolButton* Layout3;
    QToolButton* Layout4;

    // Page 1: the ticket page (app/pages/TicketPage.h): eight ticket buttons, each holding its
    // label lbTicket0..7, the count badge on the first one and the ticket count
    TfraTickets* fraTickets = nullptr;
    TGridLayout* GridLayout2;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QPushButton* SpeedButton4;
    QPushButton* SpeedButton7;
    QPushButton* SpeedButton8;
    QPushButton* SpeedButton9;
    QPushButton* SpeedButton10;
    QPushButton* SpeedButton11;
    TLabel* lbTicket[8];
    QFrame* Rectangle3;
    TLabel* Label16;
    QSlider* tbCreateTicketCount;

    // Page 2: the preview. frxPreview1 is an empty container with a vertical
    // layout; the report preview widget is added to it.
    QWidget* frxPreview1;
    QPushButton* btnSavePdf; // "Als PDF speichern"
    QPushButton* Button1;

    // Page 3: the check or cancel of a ticket by its code (app/pages/CheckPage.h)
    TfraCheck* fraCheck;
    TLabel* labCheckCancelTitle;
    QLineEdit* edTicketCode;
    QPushButton* btnCheckCancel;
    TLabel* labCheckCancelButton;
    QFrame* rectCheckCancel;
    TLabel* labCheckCancel;

    // Page 6
    QPlainTextEdit* mmDesigner;
    QPushButton* Button2;

    // Page 7: options (app/pages/OptionsPage.h)
    TfraOptions* fraOptions;
    TSwitch* swReportPreview;
    QPushButton* SpeedButton13;
    QPushButton* btnEditTemplate;
    QPushButton* btnTemplateStandard;
    // The built-in template to print with: checkable, one of them checked; each
    // button's TagString is its template's resource.
    QPushButton* btnTemplateA4;   // "Standard (A4)"
    QPushButton* btnTemplateRoll; // "Bon (80 mm)"
    QLineEdit* edQrText;          // "report.qr.text"
    // Fill edQrText with the usual forms (QrPresets()): a portal address, a Wi-Fi join code.
    QPushButton* btnQrPortal;
    QPushButton* btnQrWifi;
    QLineEdit* edProxyHost;
    QLineEdit* edProxyPort;
    QLineEdit* edProxyUsername;
    QLineEdit* edProxyPassword;
    QPushButton* btnTestConnection;
    QPushButton* btnProxyStandard;

    // Page 8
    QPlainTextEdit* mmLog;

    // Page 9: the sales of a day
    TfraSales* fraSales;

    // Page 10: the report of the shift that "Abmelden" ended
    TfraShift* fraShift;

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    // ---- Construction (PirkoMainUBuild.cpp) -----------------------------------
    void BuildToolBar();
    void BuildMainArea();
    void BuildStatusLine();
    void BuildMenu();
    void BuildMenuTestControls();
    void BuildLoginOverlay();
    void BuildHomePage();
    void BuildTicketPage();
    void BuildPreviewPage();
    void BuildCheckCancelPage();
    void BuildBackgroundPage(TTabItem* APage);
    void BuildDesignerPage();
    void BuildOptionsPage();
    void BuildLogPage();
    void PlaceAsDesigned();
    bool FPagesBuilt = false;

    // ---- Window and navigation (PirkoMainU.cpp) --------------------------------
    void FormCreate();
    void FormResize();
    // Logs the default printer's resolutions from a worker once the window
    // has shown: asking the printing system can take long.
    void LogPrinterResolutions();
    bool FShown = false;
    void tcMainChange();
    void btnBackClick();
    void btnExitClick();
    // Escape closes the menu when it is open, and otherwise goes back like btnBack.
    void EscapePressed();
    // F10, or Alt pressed and released alone: opens the menu where btnMenu would, with the focus
    // on its first entry; closes it when it is open.
    void MenuKeyPressed();
    // The keyboard's share of the window: Return presses the focused button, Alt alone opens
    // the menu (application-wide filter, for the window's own controls).
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // After a page change the focus is on the new page's first control (or on the back button),
    // not on a control that went out of sight with the old page or the tool bar's buttons.
    void FocusActivePage();
    bool FAltAlone = false;
    void MultiView1StartShowing();
    // The home tiles "Ticket Check" and "Storno": the check/cancel page in that mode.
    void Layout2Click();
    void Layout3Click();
    // Menu entry "Druckdesigner": the print designer, as "Bearbeiten" on the options page opens it.
    void ListBoxItem2Click();
    void ListBoxItem3Click();
    void ListBoxItem4Click();

    // ---- Fields ----------------------------------------------------------------
    // The application server's calls of every page, and whether a sale waits for its reply.
    TServerCalls* FServerCalls = nullptr;
    // The page active after the last page change; none before the first.
    TTabItem* PrevTab = nullptr;

    // ---- Application messages and the error handler (PirkoMainUMessages.cpp) ---
public:
    // Subscribes the window to application messages; once, from FormCreate.
    void ApplicationMessage();
    // Makes ApplicationException the application's handler of uncaught errors;
    // once, from FormCreate.
    void InstallApplicationException();
    // Counts, logs, saves and shows an error that no other code caught. Never raises.
    void ApplicationException(QObject* Sender, std::exception_ptr E);
    // The system server as the listener reaches it, set once its client exists:
    // a remote log record of type "I", "W" or "E", and a generic server call.
    // Unset, remote log records are skipped and the version report is logged
    // as not sent.
    std::function<void(const QString& AType, const QString& AText)> SysRemoteLog;
    std::function<QString(const QString& AId, const QString& AParams)> SysGetMethod;

private:
    void ApplicationMessageListener(QObject* ASender, const QString& AText);
    void UpdateVersion();

    TMessageSubscription FMessageSubscription;
    std::optional<TExceptionHandlerScope> FExceptionHandler;

    // ---- Window life: first activation, close, login (PirkoMainUActivate.cpp,
    // PirkoMainULogin.cpp) ------------------------------------------------------
public:
    // The login frame's callback: connects to both servers on the first login,
    // sends the login and on success enables the menu and names the hotspot in
    // the caption. "ok", the text to show the operator, or empty when the
    // program is about to end.
    QString Login(TfraLogin* ALoginFrame);
    // The start-up work of the first activation (database, geometry, print
    // template, login frame); later activations return at once.
    void FormActivate();
    // Saves what the window keeps across runs and frees the ticket tables.
    void FormClose();
    void Timer1Timer();
    void Timer2Timer();
    void labVersionDblClick();
    void lbCaptionMainDblClick();

protected:
    bool event(QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

    // "Abmelden": ends the shift, releases both program sessions, clears the
    // login's variables, forgets the remembered password and the automatic-login
    // key, disables what needs a login and shows the shift report; its "Fertig"
    // slides the login frame in again.
    void LogOff();
    void ListBoxItem5Click();

private:
    void ConnectWindowLife();
    // The menu button and the menu entries that work only while logged in.
    void SetLoginEntriesEnabled(bool AEnabled);
    void ReleaseProgramSessions();
    // A close while a purchase or cancel waits for its reply: the first says the window waits
    // ("Ein Verkauf läuft noch. Bitte warten …") and closes once the sale has ended; a further one
    // asks whether to end anyway and, if so, journals the purchase as of unknown outcome.
    void CloseDuringSale();
    // A request has ended: a close that waited for the sale goes on.
    void ServerCallEnded();
    bool FCloseWaiting = false;
    bool FAskingToQuit = false;
    bool FQuitDuringSale = false;
    QLabel* labSaleWait = nullptr;
    // The caption as it was before the login named the hotspot in it.
    QString FCaptionBeforeLogin;
    // Step of the first activation that loads the print template into the
    // ticket report (see LoadPrintTemplate(Report&)).
    void LoadPrintTemplate();
    // Runs after every good login: the update check against the system server.
    void StartUpdateCheck();
    // Gives the application messages their way to the system server.
    void ConnectSysMessages();

    // ---- Home tiles and the preview page (PirkoMainUHome.cpp) ---------------------
public:
    void Layout1Click();
    void Layout4Click();
    void Button1Click();
    // "Als PDF speichern": the prepared tickets as a PDF in the documents folder;
    // the operator is told where.
    void btnSavePdfClick();

    // The ticket report and its data set "TicketDaten", both the ticket page's, and the report's
    // preview on page 2.
    Report* TicketBeleg = nullptr;
    UserDataSet* udsTicket = nullptr;
    ReportPreview* frxPreview = nullptr;

private:
    // Creates the preview and wires the tiles and the preview page; once, from BuildPages.
    void CreateTicketWork();

    // ---- Sales page (PirkoMainUSales.cpp) -------------------------------------------
public:
    // Menu entry "Verkäufe": today's sales.
    void ListBoxItemSalesClick();

private:
    void BuildSalesPage();

    // ---- Shifts and the shift report (PirkoMainUShift.cpp) -------------------------
    void BuildShiftPage();
    // A good login opens the operator's shift, "Abmelden" ends it.
    void StartShift();
    void EndShift();
    // "Fertig" on the shift report: the login frame for the next operator.
    void ShiftDone();
    // The shift running since the last good login.
    TShift FShift;
};

// The program's window while it exists.
extern TfrmMain* frmMain;

// True once the window's first activation has begun (the work runs once).
extern bool GActivate;

// The window geometry in the settings "app.left", "app.top", "app.width" and
// "app.height". Loading applies them only when all four are non-zero.
void SaveAppParams(QWidget* AForm);
void LoadAppParams(QWidget* AForm);

// Loads the operator's print template into AReport: the file named by
// "report.template.user" in the database folder, or the program's standard
// template when the setting is empty. A missing file leaves the report
// without a template; a failing load shows "Druckvorlage kann nicht geladen
// werden." and keeps what the load left.
void LoadPrintTemplate(Report& AReport);

// Unit life cycle of PirkoMainU: the program writes one log file.
void InitPirkoMainU();

} // namespace zelvo
