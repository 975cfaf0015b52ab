// The main window: creation, resize, page state, navigation and the menu.

#include "PirkoMainU.h"

#include "CheckPage.h"
#include "LayoutNow.h"
#include "OptionsPage.h"
#include "OrvelClasses.h"
#include "OrvelFMXControls.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "SalesPage.h"
#include "ServerCalls.h"
#include "TAccessible.h"
#include "TAniIndicator.h"
#include "TClickLabel.h"
#include "TClientLayout.h"
#include "TGridLayout.h"
#include "TListBox.h"
#include "TMultiView.h"
#include "TicketPage.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// Qt resources of a static library are registered explicitly.
static void InitAppResources()
{
    // The macro declares a function of the global namespace, so this helper has to stay outside
    // zelvo.
    Q_INIT_RESOURCE(app);
}

namespace zelvo {

TfrmMain* frmMain = nullptr;

void InitPirkoMainU()
{
    GSingleLogFile = true;
}

namespace {

QString ReadResource(const QString& AName)
{
    // A resource that cannot be opened reads as empty text, not as an error.
    QFile f(AName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The look of the first picture, and with APages that of the whole window. Every rule Qt has to
// parse and match for each control costs start-up time, so the first picture gets only its own.
QString ThemeStyleSheet(bool APages)
{
    QString sheet = ReadResource(QStringLiteral(":/zelvo/theme.qss"));
    // Appended last, so that between equally specific rules those for the pages win.
    if (APages)
        sheet += ReadResource(QStringLiteral(":/zelvo/theme-pages.qss"));
    return sheet;
}

QPalette ThemePalette(QPalette APalette)
{
    APalette.setColor(QPalette::Window, QColor(0x16, 0x32, 0x4a));
    APalette.setColor(QPalette::WindowText, QColor(0xf2, 0xf7, 0xf6));
    APalette.setColor(QPalette::Highlight, QColor(0x2a, 0x9d, 0x8f));
    APalette.setColor(QPalette::Mid, QColor(0x5b, 0x6f, 0x7c));
    return APalette;
}

} // namespace

TfrmMain::TfrmMain(QWidget* AParent, TBuild ABuild) : QWidget(AParent)
{
    // Has to come before ThemeStyleSheet below, which reads its sheets from these resources.
    InitAppResources();
    InstallAccessibleReadings();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zelvo"));
    setPalette(ThemePalette(palette()));
    setStyleSheet(ThemeStyleSheet(ABuild == TBuild::Whole));

    BuildToolBar();
    BuildMainArea();
    BuildStatusLine();
    FServerCalls = new TServerCalls(AniInd, this);
    connect(FServerCalls, &TServerCalls::Ended, this, &TfrmMain::ServerCallEnded);

    auto* status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->addWidget(labInfo);
    status->addStretch();
    status->addWidget(labVersion);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbMain);
    layout->addWidget(loMain, 1);
    layout->addLayout(status);

    // Connected after the main area is built, so page changes during BuildMainArea do not reach
    // tcMainChange.
    connect(tcMain, &QStackedWidget::currentChanged, this, &TfrmMain::tcMainChange);
    connect(btnBack, &QToolButton::clicked, this, &TfrmMain::btnBackClick);
    connect(btnExit, &QToolButton::clicked, this, &TfrmMain::btnExitClick);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &TfrmMain::EscapePressed);
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            &TfrmMain::MenuKeyPressed);
    // On the application the filter sees key events before the focused control does, which the Alt
    // and Return handling in eventFilter relies on.
    qApp->installEventFilter(this);

    PlaceAsDesigned();
    frmMain = this;
    // Otherwise the pages stay unbuilt until BuildPages is called; until then FPagesBuilt keeps
    // FormResize away from fraTickets.
    if (ABuild == TBuild::Whole)
        BuildPages();
    FormCreate();
}

void TfrmMain::BuildPages()
{
    if (FPagesBuilt)
        return;
    // Set before the work starts, so that a nested call during the build returns at once too.
    FPagesBuilt = true;
    // Before the pages are built, so that their controls are polished once, with their rules.
    if (const QString whole = ThemeStyleSheet(true); styleSheet() != whole)
        setStyleSheet(whole);
    // The menu opens only once the operator is logged in; until then the menu button has none.
    BuildMenu();
    BuildTicketPage();
    BuildPreviewPage();
    BuildCheckCancelPage();
    BuildDesignerPage();
    BuildOptionsPage();
    BuildLogPage();
    BuildLoginOverlay();
    CreateTicketWork();
    BuildSalesPage();
    BuildShiftPage();
    BuildMenuTestControls();
    HideTestControls(loMain);
    // A window already on screen need not get a resize event for its new pages, so they are
    // arranged here; a hidden one is arranged by resizeEvent when it is shown.
    if (isVisible())
        FormResize();
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    // Cleared only if it still points here: a window created later has put itself in its place.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate()
{
    ApplicationMessage();
    InstallApplicationException();
    AniInd->hide();
    HideTestControls(loMain);
    HideTestControls(tbMain);
}

void TfrmMain::LogPrinterResolutions()
{
    TaskExecSync([] {
        // Without any printer there is nothing to report.
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull())
            return;
        const QList<int> dpis = printer.supportedResolutions();
        // A printer offering 300 and 600 dpi logs four lines: I=0;X=300, I=0;Y=300, I=1;X=600 and
        // I=1;Y=600.
        for (int i = 0; i < dpis.size(); ++i) {
            // Printers report one resolution for both directions.
            LogI(QStringLiteral("I=%1;X=%2").arg(i).arg(dpis[i]));
            LogI(QStringLiteral("I=%1;Y=%2").arg(i).arg(dpis[i]));
        }
    });
}

void TfrmMain::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    FormResize();
}

void TfrmMain::FormResize()
{
    // The grids are measured on pages that may not be shown.
    LayoutNow(this);
    const int m = 8;
    // Two tiles across and two down, each 8 pixels short of half the room: 800 by 600 gives tiles
    // of 392 by 292.
    GridLayout1->setItemSize(Rectangle1->width() / 2 - m, Rectangle1->height() / 2 - m);
    if (!FPagesBuilt) {
        SetState();
        return;
    }
    // A square area counts as wide.
    fraTickets->Arrange(Rectangle1->width() >= Rectangle1->height());
    SetState();
}

void TfrmMain::SetState()
{
    const bool home = tcMain->currentIndex() == PageIndex(TMainPage::TicketMenu);
    btnMenu->setVisible(home);
    // The shift report is left by its "Fertig" alone, for the next operator's login.
    btnBack->setVisible(!home && tcMain->activeTab() != tiShift);
    // Away from the home page the menu has no master button, and MenuKeyPressed takes that as the
    // sign not to open it.
    if (MultiView1)
        MultiView1->setMasterButton(home ? btnMenu : nullptr);
}

void TfrmMain::SlideTo(TTabItem* ATab, TTransitionDirection ADirection)
{
    tcMain->setActiveTabWithTransition(ATab, ADirection);
}

void TfrmMain::tcMainChange()
{
    // PrevTab still names the page being left here; it is moved on only after both option calls,
    // so leaving and entering the options page can be told apart.
    if (PrevTab == tiOptions)
        fraOptions->SetOptions(QString(), false);
    if (tcMain->activeTab() == tiOptions)
        fraOptions->GetOptions(QString());
    PrevTab = tcMain->activeTab();
    // Before FocusActivePage, which falls back on the back button only if SetState has left it
    // visible.
    SetState();
    FocusActivePage();
}

void TfrmMain::FocusActivePage()
{
    QWidget* page = tcMain->currentWidget();
    // Focus already inside the page is left alone; otherwise the first control that takes it gets
    // it, and the back button is the last resort.
    if (!page || page->isAncestorOf(focusWidget()) || FocusFirstWithin(page))
        return;
    if (btnBack->isVisible())
        btnBack->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::btnBackClick()
{
    const TTabItem* page = tcMain->activeTab();
    // The sales page may use up the step itself; only when Back returns false does the window
    // leave the page.
    if (page == tiSales && fraSales->Back())
        return;
    // The preview returns to the ticket buttons it belongs to, the pages listed below to the
    // tiles. Escape comes through here as well, so the shift report, named in neither branch,
    // cannot be left by it.
    if (page == tiTicketVorschau)
        SlideTo(tiCreateTicket, TTransitionDirection::Reversed);
    else if (page == tiCreateTicket || page == tiCheckCancel || page == tiAbschlag ||
             page == tiPrintDesigner || page == tiOptions || page == tiSales)
        SlideTo(tiTicketMenu, TTransitionDirection::Reversed);
}

void TfrmMain::EscapePressed()
{
    // An open menu takes the first Escape; only the next one goes back a page.
    if (MultiView1 && MultiView1->isShowed())
        MultiView1->hideMaster();
    else
        btnBackClick();
}

void TfrmMain::MenuKeyPressed()
{
    if (!MultiView1)
        return;
    if (MultiView1->isShowed()) {
        MultiView1->hideMaster();
        return;
    }
    // F10 and a lone Alt open the menu only where the mouse could: on the home page, once the menu
    // exists, with its button visible and enabled.
    if (MultiView1->masterButton() != btnMenu || !btnMenu->isVisible() || !btnMenu->isEnabled())
        return;
    btnMenu->click();
}

bool TfrmMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        // A click or a switch to another window while Alt is held means that Alt was not pressed
        // for the menu.
        if (type == QEvent::MouseButtonPress || type == QEvent::WindowDeactivate)
            FAltAlone = false;
        return QWidget::eventFilter(AWatched, AEvent);
    }
    // A key reaches the focused control first and then, unhandled, its parents: only the first
    // delivery counts, and only in this window while no dialog is open over it.
    auto* target = qobject_cast<QWidget*>(AWatched);
    QWidget* focus = QApplication::focusWidget();
    if (!target || target != (focus ? focus : this) || target->window() != this ||
        QApplication::activeModalWidget())
        return QWidget::eventFilter(AWatched, AEvent);
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    if (type == QEvent::KeyRelease) {
        // The menu opens on release, when it is known that no other key came between: for Alt, F,
        // release of Alt, the press of F has already cleared FAltAlone.
        if (key->key() == Qt::Key_Alt && FAltAlone && !key->isAutoRepeat()) {
            FAltAlone = false;
            MenuKeyPressed();
            return true;
        }
        return QWidget::eventFilter(AWatched, AEvent);
    }
    // Each key press decides this anew. Alt's own modifier is masked out, as it may be reported
    // with the press; Shift or Ctrl held as well makes it false.
    FAltAlone = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
    auto* button = qobject_cast<QAbstractButton*>(target);
    // Return and Enter click the focused button as Space does. The keypad modifier is allowed for
    // the Enter of the number pad, and repeats are left out so that a held key clicks once.
    if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmMain::btnExitClick()
{
    close();
}

void TfrmMain::MultiView1StartShowing()
{
    ListBox1->clearSelection();
    // As high as the entries it shows (the test entry stays hidden).
    int shown = 0;
    for (int i = 0; i < ListBox1->count(); ++i)
        shown += ListBox1->item(i)->isHidden() ? 0 : 1;
    // Takes every row to be as high as ListBoxItem2: three shown rows of 40 pixels give a list of
    // 120 and a popover of 125.
    ListBox1->setFixedHeight(shown * ListBoxItem2->height());
    MultiView1->setPopoverHeight(ListBox1->height() + 5);
    MultiView1->setDrawerWidth(200);
}

void TfrmMain::Layout2Click()
{
    fraCheck->OpenCheck();
    SlideTo(tiCheckCancel);
    // Set after the slide is started, so the code field has the focus whatever FocusActivePage
    // chose, and also when the page was already open.
    edTicketCode->setFocus();
}

void TfrmMain::Layout3Click()
{
    fraCheck->OpenCancel();
    SlideTo(tiCheckCancel);
    edTicketCode->setFocus();
}

void TfrmMain::ListBoxItem2Click()
{
    MultiView1->hideMaster();
    fraOptions->btnEditTemplateClick();
}

void TfrmMain::ListBoxItem3Click()
{
    MultiView1->hideMaster();
    // The fields are filled by tcMainChange, which calls GetOptions when this page becomes the
    // active one.
    SlideTo(tiOptions);
}

void TfrmMain::ListBoxItem4Click()
{
    close();
}

} // namespace zelvo
