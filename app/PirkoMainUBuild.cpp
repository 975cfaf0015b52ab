// The controls of the main window: tool bar, pages, menu and status line.

#include "CheckPage.h"
#include "OptionsPage.h"
#include "PageButton.h"
#include "PirkoMainU.h"
#include "SvgIcon.h"
#include "TAccessible.h"
#include "TAniIndicator.h"
#include "TBackgroundPicture.h"
#include "TClickLabel.h"
#include "TClientLayout.h"
#include "TGridLayout.h"
#include "TListBox.h"
#include "TMultiView.h"
#include "TTileButton.h"
#include "TicketPage.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace zelvo {

namespace {

// Makes the buttons of the tool bar. BuildToolBar uses it for icon-only, text-only and mixed
// buttons: AStyle picks what is drawn, and the text is set in each case, so an icon-only button
// still carries its words although they are not painted.
QToolButton* ToolButton(QWidget* AParent, const char* AName, const QString& AText, const QString& AIcon,
                        Qt::ToolButtonStyle AStyle)
{
    auto* b = Named(new QToolButton(AParent), AName);
    b->setText(AText);
    // testButton3 passes an empty path and gets no icon; the text-only style has no use for one.
    if (!AIcon.isEmpty())
        b->setIcon(SvgIcon(AIcon));
    b->setIconSize({26, 26});
    b->setToolButtonStyle(AStyle);
    // Set before ensurePolished below: Qt matches style sheet rules that select by property when a
    // widget is polished, and a property set afterwards takes effect only after another polish.
    b->setProperty("role", "toolbutton");
    // In the tab order, but a tap leaves the focus where it is (in a field, say).
    b->setFocusPolicy(Qt::TabFocus);
    // Big enough for a finger; polished first, so the theme keeps this size.
    b->ensurePolished();
    b->setMinimumSize(48, 48);
    return b;
}

// Puts the buttons side by side in the order of the list, centred by the equal stretches at both
// ends. The bar's layout makes the bar their parent, whichever parent they were created with, so
// they are hidden and destroyed along with it. The caller still has to add the returned bar to the
// page's layout.
QFrame* BottomBar(QWidget* AParent, std::initializer_list<QWidget*> AButtons)
{
    auto* bar = new QFrame(AParent);
    bar->setProperty("role", "bottombar");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(24);
    layout->addStretch();
    for (QWidget* button : AButtons)
        layout->addWidget(button);
    layout->addStretch();
    return bar;
}

// The opacity runs from 0.0 (invisible) to 1.0 (solid) and covers the control's children too. The
// control owns the effect, and a widget holds one graphics effect at a time, so a second call
// replaces the first instead of adding to it.
void SetOpacity(QWidget* AControl, qreal AOpacity)
{
    auto* effect = new QGraphicsOpacityEffect(AControl);
    effect->setOpacity(AOpacity);
    AControl->setGraphicsEffect(effect);
}

} // namespace

// Lays the bar out as three columns: fixed sides of equal width and a centre that takes the rest.
// That keeps the caption in the middle of the window, whichever buttons are showing. At the design
// width of 977 the centre gets 977 - 2*4 - 2*222 = 525 pixels, and its middle lies at 4 + 222 +
// 262.5 = 488.5, half of 977.
void TfrmMain::BuildToolBar()
{
    tbMain = Named(new QFrame(this), "tbMain");
    // Room for tool buttons a finger hits (48 high).
    tbMain->setFixedHeight(50);
    auto* grid = new QGridLayout(tbMain);
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setSpacing(0);

    Layout27 = Named(new QWidget(tbMain), "Layout27");
    // Must stay equal to the width of Layout28, or the caption moves off centre.
    Layout27->setFixedWidth(222);
    auto* left = new QHBoxLayout(Layout27);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    btnBack = ToolButton(Layout27, "btnBack", QStringLiteral("Beenden"), QStringLiteral(":/zelvo/back.svg"),
                         Qt::ToolButtonIconOnly);
    // Its text is the program's old caption; the arrow it shows goes back.
    btnBack->setAccessibleName(QStringLiteral("Zurück"));
    AniInd = Named(new TAniIndicator(Layout27), "AniInd");
    AniInd->setFixedSize(36, 36);
    testButton3 = ToolButton(Layout27, "testButton3", QStringLiteral("Test"), {}, Qt::ToolButtonTextOnly);
    btnMenu = ToolButton(Layout27, "btnMenu", QStringLiteral("Menü"), QStringLiteral(":/zelvo/menu.svg"),
                         Qt::ToolButtonIconOnly);
    // Back and menu button share the left end of the bar. A hidden widget takes no room in a
    // layout, so the one that SetState shows stands in the same place as the other.
    btnMenu->hide();
    left->addWidget(btnBack);
    left->addWidget(btnMenu);
    left->addWidget(AniInd);
    left->addWidget(testButton3);
    left->addStretch();

    auto* centre = new QWidget(tbMain);
    auto* centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(8);
    auto* logo = new QLabel(centre);
    logo->setPixmap(SvgIcon(QStringLiteral(":/zelvo/logo.svg")).pixmap(34, 34));
    logo->setAccessibleName(QStringLiteral("Logo"));
    lbCaptionMain = Named(new TClickLabel(QStringLiteral("Zelvo"), centre), "lbCaptionMain");
    centreLayout->addStretch();
    centreLayout->addWidget(logo);
    centreLayout->addWidget(lbCaptionMain);
    centreLayout->addStretch();

    Layout28 = Named(new QWidget(tbMain), "Layout28");
    Layout28->setFixedWidth(222);
    auto* right = new QHBoxLayout(Layout28);
    right->setContentsMargins(0, 0, 0, 0);
    btnExit = ToolButton(Layout28, "btnExit", QStringLiteral("Beenden"), QStringLiteral(":/zelvo/exit.svg"),
                         Qt::ToolButtonTextBesideIcon);
    right->addStretch();
    right->addWidget(btnExit);

    grid->addWidget(Layout27, 0, 0);
    grid->addWidget(centre, 0, 1);
    grid->addWidget(Layout28, 0, 2);
    // Only the centre column grows with the window.
    grid->setColumnStretch(1, 1);
}

// Creates the page control with its tabs, all empty but for the home page and two pages that show
// just a background. It sets loMain and tcMain, which the menu, the login overlay and the page
// builders rely on, so it has to run before them.
void TfrmMain::BuildMainArea()
{
    loMain = Named(new TClientLayout(this), "loMain");
    tcMain = Named(new TTabControl(loMain), "tcMain");
    // The order of these calls gives each tab its index, and navigation goes by index through
    // TMainPage and PageIndex. A tab inserted or moved here without the same change in TMainPage
    // would make the program open the wrong page.
    tiTicketMenu = tcMain->addTab(QStringLiteral("tiTicketMenu"), QStringLiteral("TicketMenu"));
    tiCreateTicket = tcMain->addTab(QStringLiteral("tiCreateTicket"), QStringLiteral("CreateTicket"));
    tiTicketVorschau = tcMain->addTab(QStringLiteral("tiTicketVorschau"), QStringLiteral("TicketVorschau"));
    tiCheckCancel = tcMain->addTab(QStringLiteral("tiCheckCancel"), QStringLiteral("CheckCancel"));
    tiCancelTicket = tcMain->addTab(QStringLiteral("tiCancelTicket"), QStringLiteral("Frei"));
    tiAbschlag = tcMain->addTab(QStringLiteral("tiAbschlag"), QStringLiteral("Abschlag"));
    tiPrintDesigner = tcMain->addTab(QStringLiteral("tiPrintDesigner"), QStringLiteral("PrintDesigner"));
    tiOptions = tcMain->addTab(QStringLiteral("tiOptions"), QStringLiteral("Options"));
    tiLog = tcMain->addTab(QStringLiteral("tiLog"), QStringLiteral("Log"));
    tiSales = tcMain->addTab(QStringLiteral("tiSales"), QStringLiteral("Verkaeufe"));
    tiShift = tcMain->addTab(QStringLiteral("tiShift"), QStringLiteral("Schicht"));
    for (int i = 0; i < tcMain->count(); ++i)
        tcMain->tab(i)->setProperty("role", "page");

    // The other pages follow in BuildPages.
    BuildHomePage();
    // These two pages have no controls of their own, so there is nothing to put off until
    // BuildPages.
    BuildBackgroundPage(tiCancelTicket);
    BuildBackgroundPage(tiAbschlag);
}

// Runs after BuildMenu, because the last line stacks the overlay relative to MultiView1. The
// fields are local variables: nothing in the window refers to them, and they live as children of
// rectLogin.
void TfrmMain::BuildLoginOverlay()
{
    // The old login form; the login frame took its place, so it stays hidden.
    rectLogin = Named(new QFrame(loMain), "rectLogin");
    auto* login = new QVBoxLayout(rectLogin);
    login->addStretch();
    auto* user = new QLineEdit(rectLogin);
    auto* password = new QLineEdit(rectLogin);
    password->setEchoMode(QLineEdit::Password);
    auto* loginButton = new QPushButton(QStringLiteral("Login"), rectLogin);
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from three different pointer types.
    for (QWidget* w :
         {static_cast<QWidget*>(user), static_cast<QWidget*>(password), static_cast<QWidget*>(loginButton)})
        login->addWidget(w, 0, Qt::AlignHCenter);
    login->addStretch();
    rectLogin->hide();
    // A new child lies on top of its siblings, so without this the overlay would cover the menu if
    // it were shown. Both have loMain as their parent, which stackUnder requires.
    rectLogin->stackUnder(MultiView1);
}

// Builds the drawer over tcMain and wires part of its entries. "Druckdesigner" is connected in
// BuildOptionsPage, and "Tickets" and "Verkäufe" are not connected here either. The entries appear
// in the order of the addItem calls, not in that of their numbers.
void TfrmMain::BuildMenu()
{
    MultiView1 = Named(new TMultiView(loMain), "MultiView1");
    MultiView1->setTarget(tcMain);
    MultiView1->setDrawerWidth(200);
    SetCovering(MultiView1);
    // The cast is unchecked: the drawer must come with a QVBoxLayout. BuildMenuTestControls relies
    // on the same.
    auto* drawer = static_cast<QVBoxLayout*>(MultiView1->drawer()->layout());

    ListBox1 = Named(new TListBox(MultiView1->drawer()), "ListBox1");
    ListBox1->setItemHeight(100);
    testListBoxItem1 = ListBox1->addItem(QStringLiteral("testListBoxItem1"), QStringLiteral("Tickets"));
    ListBoxItemSales = ListBox1->addItem(QStringLiteral("ListBoxItemSales"), QStringLiteral("Verkäufe"));
    ListBoxItem2 = ListBox1->addItem(QStringLiteral("ListBoxItem2"), QStringLiteral("Druckdesigner"));
    ListBoxItem3 = ListBox1->addItem(QStringLiteral("ListBoxItem3"), QStringLiteral("Einstellungen"));
    ListBoxItem5 = ListBox1->addItem(QStringLiteral("ListBoxItem5"), QStringLiteral("Abmelden"));
    ListBoxItem5->setProperty("needsLogin", true);
    // Nobody is logged in while the window is being built, so there is no shift to end yet.
    ListBoxItem5->setEnabled(false);
    ListBoxItem4 = ListBox1->addItem(QStringLiteral("ListBoxItem4"), QStringLiteral("Beenden"));
    drawer->addWidget(ListBox1);
    // Keeps the entries at the top of the drawer and leaves the spare height below them.
    drawer->addStretch();

    connect(MultiView1, &TMultiView::startShowing, this, &TfrmMain::MultiView1StartShowing);
    connect(ListBoxItem3, &QPushButton::clicked, this, &TfrmMain::ListBoxItem3Click);
    connect(ListBoxItem4, &QPushButton::clicked, this, &TfrmMain::ListBoxItem4Click);
    connect(ListBoxItem5, &QPushButton::clicked, this, &TfrmMain::ListBoxItem5Click);
}

// Needs the drawer and ListBox1 from BuildMenu; testButton and testMemo hold no valid pointer
// until this has run.
void TfrmMain::BuildMenuTestControls()
{
    // A text box is costly to make (its document and scroller) and hidden anyway, so it comes
    // with the other pages, after the first picture.
    auto* drawer = static_cast<QVBoxLayout*>(MultiView1->drawer()->layout());
    testButton = Button(MultiView1->drawer(), "testButton", QStringLiteral("Test"));
    testMemo = Named(new QPlainTextEdit(MultiView1->drawer()), "testMemo");
    // Placed by position, because appending would put the controls below the drawer's closing
    // stretch. With the list at 0 and the stretch at 1, the button goes to 1 and the memo to 2,
    // which moves the stretch to 3.
    drawer->insertWidget(drawer->indexOf(ListBox1) + 1, testButton);
    drawer->insertWidget(drawer->indexOf(testButton) + 1, testMemo);
}

// Creates the two labels and both timers. The labels are children of the window and are in no
// layout here, so their place has to be set by code whenever the window changes size.
void TfrmMain::BuildStatusLine()
{
    labInfo = Named(new TLabel(QStringLiteral("labInfo"), this), "labInfo");
    labVersion = Named(new TClickLabel(QStringLiteral("Version"), this), "labVersion");
    labVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetOpacity(labInfo, 0.6);
    SetOpacity(labVersion, 0.6);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Runs from the start, but its ticks reach nothing until ConnectWindowLife connects them.
    // FormActivate does that after BuildPages, so Timer1Timer finds mmLog in place.
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Left stopped, unlike Timer1: each tick clicks the "Ticket" tile.
    Timer2->setInterval(1000);
}

// Fills page 0, the one page with controls that is built together with the page control, since the
// first picture shows it. The tiles get no click handlers here.
void TfrmMain::BuildHomePage()
{
    auto* page = new QVBoxLayout(tiTicketMenu);
    page->setContentsMargins(0, 0, 0, 0);
    Rectangle1 = Named(new QFrame(tiTicketMenu), "Rectangle1");
    TBackgroundPicture::Attach(Rectangle1);
    page->addWidget(Rectangle1);

    auto* fill = new QVBoxLayout(Rectangle1);
    fill->setContentsMargins(0, 0, 0, 0);
    GridLayout1 = Named(new TGridLayout(Rectangle1), "GridLayout1");
    fill->addWidget(GridLayout1);

    // Field points to the window's member, so the loop below can store each new button in Layout1
    // to Layout4.
    struct Tile
    {
        QToolButton** Field;
        const char* Name;
        const char* Text;
        const char* Icon;
    };
    const Tile tiles[] = {
        {&Layout1, "Layout1", "Ticket", ":/zelvo/tile-ticket.svg"},
        {&Layout2, "Layout2", "Ticket Check", ":/zelvo/tile-check.svg"},
        {&Layout3, "Layout3", "Storno", ":/zelvo/tile-storno.svg"},
        {&Layout4, "Layout4", "Abschlag", ":/zelvo/tile-abschlag.svg"},
    };
    // The order of the table is the order in which the tiles enter the grid.
    for (const Tile& t : tiles) {
        auto* b = Named(new TTileButton(GridLayout1), t.Name);
        b->setText(QString::fromUtf8(t.Text));
        b->setIcon(SvgIcon(QString::fromLatin1(t.Icon)));
        b->setProperty("role", "tile");
        b->setCursor(Qt::PointingHandCursor);
        GridLayout1->addControl(b);
        *t.Field = b;
    }
    // Has to follow the loop, which is what sets Layout4. A disabled tile takes no clicks, so the
    // operator cannot start "Abschlag".
    Layout4->setEnabled(false);
}

// Creates the ticket frame and copies its pointers into the window's members of the same names.
// The frame belongs to the tab, the controls to the frame; the window must not delete them.
// FServerCalls has to be set before, as the frame receives the pointer's present value.
// BuildOptionsPage needs TicketBeleg from here, so this page is built first.
void TfrmMain::BuildTicketPage()
{
    auto* page = new QVBoxLayout(tiCreateTicket);
    page->setContentsMargins(0, 0, 0, 0);
    fraTickets = new TfraTickets(FServerCalls, tiCreateTicket);
    page->addWidget(fraTickets);
    GridLayout2 = fraTickets->GridLayout2;
    SpeedButton2 = fraTickets->SpeedButton2;
    SpeedButton3 = fraTickets->SpeedButton3;
    SpeedButton4 = fraTickets->SpeedButton4;
    SpeedButton7 = fraTickets->SpeedButton7;
    SpeedButton8 = fraTickets->SpeedButton8;
    SpeedButton9 = fraTickets->SpeedButton9;
    SpeedButton10 = fraTickets->SpeedButton10;
    SpeedButton11 = fraTickets->SpeedButton11;
    // Copies the label pointers, not the labels. std::copy does not check the size of its target,
    // so the frame's array must not grow beyond the eight elements of the window's.
    std::copy(std::begin(fraTickets->lbTicket), std::end(fraTickets->lbTicket), std::begin(lbTicket));
    Rectangle3 = fraTickets->Rectangle3;
    Label16 = fraTickets->Label16;
    tbCreateTicketCount = fraTickets->tbCreateTicketCount;
    TicketBeleg = fraTickets->TicketBeleg;
    // The frame keeps ownership; the window's pointer is valid only as long as the frame holds
    // this data set.
    udsTicket = fraTickets->udsTicket.get();
}

// Page 2 is a container for the preview above a bar with its two buttons. The container stays
// empty here; CreateTicketWork makes the preview that goes into it.
void TfrmMain::BuildPreviewPage()
{
    auto* page = new QVBoxLayout(tiTicketVorschau);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    frxPreview1 = Named(new QWidget(tiTicketVorschau), "frxPreview1");
    auto* host = new QVBoxLayout(frxPreview1);
    host->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives the container all the height that the button bar does not need.
    page->addWidget(frxPreview1, 1);
    btnSavePdf = Button(tiTicketVorschau, "btnSavePdf", QStringLiteral("Als PDF speichern"));
    Button1 = Button(tiTicketVorschau, "Button1", QStringLiteral("Drucken"));
    page->addWidget(BottomBar(tiTicketVorschau, {btnSavePdf, Button1}));
}

// Follows the pattern of BuildTicketPage: the tab owns the frame and the window's members only
// point into it. FServerCalls is dereferenced here, so it must not be null by now.
void TfrmMain::BuildCheckCancelPage()
{
    auto* page = new QVBoxLayout(tiCheckCancel);
    page->setContentsMargins(0, 0, 0, 0);
    fraCheck = new TfraCheck(*FServerCalls, tiCheckCancel);
    page->addWidget(fraCheck);
    labCheckCancelTitle = fraCheck->labCheckCancelTitle;
    edTicketCode = fraCheck->edTicketCode;
    btnCheckCancel = fraCheck->btnCheckCancel;
    labCheckCancelButton = fraCheck->labCheckCancelButton;
    rectCheckCancel = fraCheck->rectCheckCancel;
    labCheckCancel = fraCheck->labCheckCancel;
}

void TfrmMain::BuildBackgroundPage(TTabItem* APage)
{
    TBackgroundPicture::Attach(APage);
}

// An editor that fills the page above a bar with "Speichern". The button is not connected here.
void TfrmMain::BuildDesignerPage()
{
    auto* page = new QVBoxLayout(tiPrintDesigner);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    mmDesigner = Named(new QPlainTextEdit(tiPrintDesigner), "mmDesigner");
    page->addWidget(mmDesigner, 1);
    Button2 = Button(tiPrintDesigner, "Button2", QStringLiteral("Speichern"));
    page->addWidget(BottomBar(tiPrintDesigner, {Button2}));
}

// Runs after BuildTicketPage, whose TicketBeleg is handed to the frame, and after BuildMenu, whose
// ListBoxItem2 is connected at the end. The remaining lines point the window's members at the
// frame's controls.
void TfrmMain::BuildOptionsPage()
{
    auto* page = new QVBoxLayout(tiOptions);
    page->setContentsMargins(0, 0, 0, 0);
    fraOptions = new TfraOptions(TicketBeleg, tiOptions);
    page->addWidget(fraOptions);
    swReportPreview = fraOptions->swReportPreview;
    SpeedButton13 = fraOptions->SpeedButton13;
    btnEditTemplate = fraOptions->btnEditTemplate;
    btnTemplateStandard = fraOptions->btnTemplateStandard;
    btnTemplateA4 = fraOptions->btnTemplateA4;
    btnTemplateRoll = fraOptions->btnTemplateRoll;
    edQrText = fraOptions->edQrText;
    btnQrPortal = fraOptions->btnQrPortal;
    btnQrWifi = fraOptions->btnQrWifi;
    edProxyHost = fraOptions->edProxyHost;
    edProxyPort = fraOptions->edProxyPort;
    edProxyUsername = fraOptions->edProxyUsername;
    edProxyPassword = fraOptions->edProxyPassword;
    btnTestConnection = fraOptions->btnTestConnection;
    btnProxyStandard = fraOptions->btnProxyStandard;
    // Connected here and not in BuildMenu, so the entry does nothing until the options page
    // exists.
    connect(ListBoxItem2, &QPushButton::clicked, this, &TfrmMain::ListBoxItem2Click);
}

// The page only displays: while it is the active one, Timer1Timer merges the log into mmLog once a
// second.
void TfrmMain::BuildLogPage()
{
    auto* page = new QVBoxLayout(tiLog);
    page->setContentsMargins(0, 0, 0, 0);
    mmLog = Named(new QPlainTextEdit(tiLog), "mmLog");
    mmLog->setReadOnly(true);
    // Keeps each log line on one row; long lines are reached by scrolling sideways.
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmLog->setFont(QFont(QStringLiteral("Verdana"), 9));
    page->addWidget(mmLog);
}

// Gives the window its first size and place. If all four geometry settings are non-zero,
// LoadAppParams replaces both during the first activation.
void TfrmMain::PlaceAsDesigned()
{
    // The designed place, moved (and if need be shrunk) so that the whole
    // window is on the screen it opens on.
    QRect r(DesignLeft, DesignTop, DesignWidth, DesignHeight);
    // Without a screen the designed rectangle is used unchanged.
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Shrinking comes first: once the window is no larger than the available area, the moves
        // below can bring all of it inside. With 1920 x 1040 available at 0,0 the size becomes 977
        // x 1040, the bottom edge moves from 1239 to 1039 and the top from 200 to 0, while the
        // left edge stays at 700.
        r.setSize(r.size().boundedTo(avail.size()));
        r.moveRight(qMin(r.right(), avail.right()));
        r.moveBottom(qMin(r.bottom(), avail.bottom()));
        // Matters on a screen that does not begin at 0: if its area starts at x = 1920, the
        // designed left edge of 700 moves to 1920.
        r.moveLeft(qMax(r.left(), avail.left()));
        r.moveTop(qMax(r.top(), avail.top()));
    }
    resize(r.size());
    move(r.topLeft());
}

} // namespace zelvo
