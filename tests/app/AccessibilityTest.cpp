// What a screen reader hears and what the keyboard reaches, against the reference server: the
// accessible tree of every page the counter shows, and a sale and a check made with keys alone.

#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "OrvelControls.h"
#include "PrivateCups.h"
#include "Report.h"
#include "ReportPreview.h"
#include "TAniIndicator.h"
#include "TListBox.h"
#include "TMultiView.h"
#include "TSwitch.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <iostream>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// What a screen reader announces of an object: its role and its name.
struct TSpoken
{
    // Null when the interface stands for no QObject, so test it before use.
    QObject* Object;
    QAccessible::Role Role;
    QString Name;
};

// Everything a screen reader reaches from AWidget's interface down, leaving out what is not shown.
void Walk(QAccessibleInterface* AIface, QList<TSpoken>& AOut)
{
    // An invisible object ends the walk for its whole subtree, so the controls of a hidden page
    // stay out of the list whatever state they report themselves. The null test also covers a
    // child() that yields no interface.
    if (!AIface || AIface->state().invisible)
        return;
    // A parent is listed before its children, depth first.
    AOut.append({AIface->object(), AIface->role(), AIface->text(QAccessible::Name)});
    for (int i = 0; i < AIface->childCount(); ++i)
        Walk(AIface->child(i), AOut);
}

// Takes a snapshot: the list does not follow later changes, so call it again after each change of
// page. The object pointers in it hold only as long as the widgets live.
QList<TSpoken> Spoken(QWidget* AWidget)
{
    QList<TSpoken> out;
    Walk(QAccessible::queryAccessibleInterface(AWidget), out);
    return out;
}

// Compares by address, not by name, so two controls with the same caption are not mixed up.
bool Reaches(const QList<TSpoken>& ASpoken, const QObject* AObject)
{
    return std::any_of(ASpoken.begin(), ASpoken.end(), [&](const TSpoken& S) { return S.Object == AObject; });
}

// A name as a program names a control rather than as a person reads it: one word in camel case
// ("btnLogin", "frmMain"), a word with a number stuck to it ("Layout1", "SpeedButton2") or one
// with an underscore.
bool IdentifierLike(const QString& AName)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    static const QRegularExpression camel(QStringLiteral("[a-z][A-Z]"));
    static const QRegularExpression numbered(QStringLiteral("^[A-Za-z]*[a-z][A-Za-z]*[0-9]+$"));
    // "btnLogin" is caught by the pair "nL", "Layout1" by its trailing digit. "F10" passes because
    // the numbered pattern wants a lower-case letter before the digits, and "30 Minuten" passes at
    // once because it contains a blank.
    return !AName.contains(blank) &&
           (AName.contains(camel) || numbered.match(AName).hasMatch() || AName.contains(u'_'));
}

// The roles of the controls a person works with or looks at: each needs a name to be told apart.
bool NeedsName(QAccessible::Role ARole)
{
    switch (ARole) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::MenuItem:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
    case QAccessible::Graphic:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::ProgressBar:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    // Containers, plain text and other roles may stay without a name; Faults still checks any name
    // they do have.
    default:
        return false;
    }
}

// What a screen reader would say wrongly on AWindow: names that are identifiers or the object
// names of the window's controls, and controls without a name.
QStringList Faults(QWidget* AWindow)
{
    // Collected from all descendants, hidden ones included, so a name taken over from a control on
    // another page is caught too. findChildren does not return AWindow itself, so the window's own
    // object name is not in the set.
    QSet<QString> objectNames;
    for (const QObject* o : AWindow->findChildren<QObject*>())
        if (!o->objectName().isEmpty())
            objectNames.insert(o->objectName());
    QStringList faults;
    for (const TSpoken& s : Spoken(AWindow)) {
        // Entries of lists and tables have no object of their own.
        const QString where = QStringLiteral("%1 (role %2)")
                                  .arg(s.Object ? s.Object->objectName() : QStringLiteral("entry"),
                                       QString::number(int(s.Role), 16));
        // Either reason gives the same single entry, so a name that is both an identifier and a
        // known object name is reported once. A name made only of blanks passes here and is caught
        // below, where trimming leaves nothing of it.
        if (!s.Name.isEmpty() && (IdentifierLike(s.Name) || objectNames.contains(s.Name)))
            faults.append(QStringLiteral("%1 is named \"%2\"").arg(where, s.Name));
        if (NeedsName(s.Role) && s.Name.trimmed().isEmpty())
            faults.append(where + QStringLiteral(" has no name"));
    }
    return faults;
}

// Fixture for tests on the whole running window. Started() comes first in each test; Idle()
// follows every step that starts work or slides a page, before the result is read. The helpers
// above then look at the window as it stands at that moment.
class Accessibility : public ProgramRun
{
protected:
    // The window shown and active (keys go to it), the login frame in view.
    void Started(bool APreview = true)
    {
        StartUnits();
        // Written before ShowWindow(), so the setting is already in place when the window appears.
        // With the default true, a sale leads to the preview page.
        SeedSettings([&] { SetIni(QStringLiteral("report.preview"), APreview); });
        ShowWindow();
        PointAtServer(Server->Port());
        Window->activateWindow();
        // QApplication::focusWidget() returns null while no window of the program is active, and
        // the keyboard tests send every key to that widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // Visibility alone would also hold for a frame still on its way in; y() == 0 says that it
        // has arrived at the top of its parent.
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
    }

    // Waits up to 20 seconds until the busy indicator is hidden and the pages have stopped
    // sliding, and returns false when the time runs out. It does not tell which page came up, so
    // the tests check activeTab() afterwards.
    bool Idle() const
    {
        return WaitFor([this] { return Window->AniInd->isHidden() && !Window->tcMain->isSliding(); }, 20000);
    }
};

// Keys go to the focused control, as a keyboard's do.
class KeysAlone : public Accessibility
{
protected:
    static void SetUpTestSuite()
    {
        Accessibility::SetUpTestSuite();
        // A failure to set up the private CUPS is printed and leaves Cups null instead of ending
        // the whole suite. The test that prints asserts on Cups itself; the menu test runs without
        // it.
        try {
            Cups = std::make_unique<TPrivateCups>();
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
        }
    }
    static void TearDownTestSuite()
    {
        // Released before the base fixture is torn down, the reverse of the order of setting up.
        Cups.reset();
        Accessibility::TearDownTestSuite();
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }

    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        // Looked up anew for each key, because the key before may have moved the focus.
        QWidget* focus = Focus();
        ASSERT_NE(focus, nullptr) << "no control has the focus";
        QTest::keyClick(focus, AKey, AModifiers);
    }

    void Type(const QString& AText)
    {
        // The whole text goes to the control that has the focus at the start, even if a character
        // should move the focus on.
        QWidget* focus = Focus();
        ASSERT_NE(focus, nullptr) << "no control has the focus";
        QTest::keyClicks(focus, AText);
    }

    // Tabs forward until AControl has the focus; false when the round ends without it.
    bool TabTo(QWidget* AControl)
    {
        // Sends no key when AControl already has the focus. The limit of 40 ends the search for a
        // control that is not in the tab order, which would otherwise go round for ever. Some
        // control must have the focus at the start.
        for (int i = 0; i < 40 && Focus() != AControl; ++i)
            QTest::keyClick(Focus(), Qt::Key_Tab);
        return Focus() == AControl;
    }

    static std::unique_ptr<TPrivateCups> Cups;
};

std::unique_ptr<TPrivateCups> KeysAlone::Cups;

} // namespace

// Goes through all pages in one login. Each block starts from the home page, so a block that
// leaves it has to come back by btnBack before it ends; only the last one need not. SCOPED_TRACE
// puts the page's name into a failure message.
TEST_F(Accessibility, EveryPageReadsWhatItShowsAndNothingItHides)
{
    Started();
    TfraLogin* frame = Frame();
    // Logged out, the login frame alone is read; the tiles behind it are not.
    {
        SCOPED_TRACE("login frame");
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        const QList<TSpoken> spoken = Spoken(Window.get());
        EXPECT_TRUE(Reaches(spoken, frame->edUser));
        EXPECT_FALSE(Reaches(spoken, TicketTile(*Window)));
        EXPECT_FALSE(Reaches(spoken, Window->tcMain));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(frame->btnLogin)->text(QAccessible::Name),
                  "Anmelden");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(frame->edUser)->text(QAccessible::Name), "Benutzer");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(frame->edPassword)->text(QAccessible::Name),
                  "Passwort");
    }
    LoginWith(KDemoUser, KDemoPassword);
    // The login is complete only when both hold: the menu button is enabled and the login frame is
    // gone. A failure prints the texts of the dialogs, here and at the other waits that do so.
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled() && Frame()->isHidden(); }))
        << Dialogs->Texts().join(u'\n').toStdString();

    const auto name = [](QWidget* AControl) {
        return QAccessible::queryAccessibleInterface(AControl)->text(QAccessible::Name);
    };
    {
        SCOPED_TRACE("home page");
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        const QList<TSpoken> spoken = Spoken(Window.get());
        EXPECT_TRUE(Reaches(spoken, TicketTile(*Window)));
        EXPECT_FALSE(Reaches(spoken, Window->edTicketCode)) << "a page not shown is read";
        EXPECT_FALSE(Reaches(spoken, TicketButton(*Window, 0))) << "a page not shown is read";
        EXPECT_EQ(name(CheckTile(*Window)), "Ticket Check");
        EXPECT_EQ(name(Window->btnMenu), "Menü");
        EXPECT_EQ(name(Window->btnExit), "Beenden");
        EXPECT_EQ(name(Window->btnBack), "Zurück");
        // The other pages are not merely marked hidden: they are not there for a screen reader.
        QAccessibleInterface* pages = QAccessible::queryAccessibleInterface(Window->tcMain);
        ASSERT_EQ(pages->childCount(), 1);
        EXPECT_EQ(pages->child(0)->object(), Window->tiTicketMenu);
        // A control named as the code names it is found.
        CancelTile(*Window)->setAccessibleName(CancelTile(*Window)->objectName());
        // Shows that Faults can find something, without which the empty results on the other pages
        // would prove little. 2b is the hexadecimal role of a push button.
        EXPECT_EQ(Faults(Window.get()), QStringList{"Layout3 (role 2b) is named \"Layout3\""});
        // An empty accessible name lifts the override, so the later blocks do not report this
        // planted fault.
        CancelTile(*Window)->setAccessibleName(QString());
    }
    {
        SCOPED_TRACE("menu");
        Window->btnMenu->click();
        ASSERT_TRUE(WaitFor([this] { return Window->MultiView1->isVisible(); }));
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        const QList<TSpoken> spoken = Spoken(Window.get());
        EXPECT_FALSE(Reaches(spoken, TicketTile(*Window))) << "the menu covers the tiles";
        // The entries are push buttons in the code but have to be announced as menu items, not as
        // buttons or as something to tick.
        for (QPushButton* entry : {Window->ListBoxItemSales, DesignerMenuEntry(*Window),
                                   OptionsMenuEntry(*Window), LogOffMenuEntry(*Window)}) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(entry);
            EXPECT_EQ(item->role(), QAccessible::MenuItem) << entry->text().toStdString();
            EXPECT_FALSE(item->state().checkable) << entry->text().toStdString();
            EXPECT_EQ(item->text(QAccessible::Name), entry->text());
        }
        // A screen reader triggers an entry through this action, without mouse or key events.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(OptionsMenuEntry(*Window))
                        ->actionInterface()
                        ->actionNames()
                        .contains(QAccessibleActionInterface::pressAction()));
        Window->MultiView1->hideMaster();
    }
    {
        SCOPED_TRACE("ticket page");
        TicketTile(*Window)->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket)
            << Dialogs->Texts().join(u'\n').toStdString();
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        EXPECT_FALSE(Reaches(Spoken(Window.get()), TicketTile(*Window))) << "the home page is read behind";
        // The name joins duration, price and, where the ticket kind has one, a note; the third
        // kind has none, so its name ends with the price.
        EXPECT_EQ(name(TicketButton(*Window, 0)), "30 Minuten, 1,50 €, Kurz online");
        EXPECT_EQ(name(TicketButton(*Window, 2)), "120 Minuten, 3,59 €");
        EXPECT_FALSE(Reaches(Spoken(Window.get()), Window->lbTicket[0])) << "the caption is read twice";
        Window->tbCreateTicketCount->setValue(3);
        // With a count of 3 the name gives the single price and then the total: 3 x 1,50 € = 4,50
        // €.
        EXPECT_EQ(name(TicketButton(*Window, 0)), "3 x 30 Minuten, 1,50 € / 4,50 €, Kurz online");
        EXPECT_EQ(name(Window->tbCreateTicketCount), "Anzahl");
        // Back to one ticket, because the preview block below expects "Seite 1 von 1".
        Window->tbCreateTicketCount->setValue(1);
    }
    {
        SCOPED_TRACE("preview page");
        TicketButton(*Window, 1)->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau)
            << Dialogs->Texts().join(u'\n').toStdString();
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        // The page is read as its words: which page, and the ticket code printed on it.
        auto* page = Window->frxPreview->findChild<QWidget*>(QStringLiteral("previewPage"));
        ASSERT_NE(page, nullptr);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(page);
        EXPECT_EQ(read->text(QAccessible::Name), "Seite 1 von 1");
        // A reference into the prepared report, used while the preview is still open. The ticket
        // code is taken from the report itself, so the description is compared with what is really
        // on the page.
        const auto& objects = Window->TicketBeleg->preparedReport()->pages.at(0).objects;
        const auto code = std::find_if(objects.begin(), objects.end(), [](const ReportObject& O) {
            return O.name == QLatin1String("frxDBDataset1_id");
        });
        // Has to stop the test here: code is dereferenced in the next check.
        ASSERT_NE(code, objects.end());
        EXPECT_TRUE(read->text(QAccessible::Description).contains(code->text))
            << read->text(QAccessible::Description).toStdString();
        // Two steps back, from the preview to the ticket page and from there home, each with its
        // own slide to wait for.
        Window->btnBack->click();
        ASSERT_TRUE(Idle());
        Window->btnBack->click();
        ASSERT_TRUE(Idle());
    }
    {
        SCOPED_TRACE("check page");
        CheckTile(*Window)->click();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(name(Window->btnCheckCancel), "Ticket prüfen");
        Window->edTicketCode->setText(QStringLiteral("XXXXXX"));
        Window->btnCheckCancel->click();
        ASSERT_TRUE(Idle());
        ASSERT_TRUE(Window->rectCheckCancel->isVisible());
        EXPECT_FALSE(Window->labCheckCancel->text().isEmpty());
        // The wording of the answer is left open. What counts is that there is some text and that
        // the label is read with exactly the text it shows.
        EXPECT_EQ(name(Window->labCheckCancel), Window->labCheckCancel->text());
        EXPECT_TRUE(Reaches(Spoken(Window.get()), Window->labCheckCancel));
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        Window->btnBack->click();
        ASSERT_TRUE(Idle());
    }
    {
        SCOPED_TRACE("options page");
        // click() acts on the button object whether or not it is on screen yet, so there is no
        // wait for the menu before its entry is clicked.
        Window->btnMenu->click();
        OptionsMenuEntry(*Window)->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiOptions);
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
        EXPECT_EQ(name(Window->edProxyHost), "Host");
        EXPECT_EQ(name(Window->swReportPreview), "Vorschau anzeigen");
        Window->btnBack->click();
        ASSERT_TRUE(Idle());
    }
    {
        SCOPED_TRACE("sales page");
        Window->btnMenu->click();
        Window->ListBoxItemSales->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiSales);
        EXPECT_EQ(Faults(Window.get()).join(u'\n').toStdString(), "");
    }
}

// Follows the ticket codes through the whole sale: they are read from the prepared report, looked
// for in the printed PDF, and one is typed into the check page. No control is clicked; Focus()
// shows after each step where the next key will go.
TEST_F(KeysAlone, ASaleAndACheckWithTheKeyboardOnly)
{
    ASSERT_TRUE(Cups) << "CUPS is not running";
    Started();
    TfraLogin* frame = Frame();
    ASSERT_EQ(Focus(), frame->edUser);
    // Tab runs round the frame and never reaches the tiles behind it.
    QSet<QWidget*> reached;
    for (int i = 0; i < 8; ++i) {
        Key(Qt::Key_Tab);
        reached.insert(Focus());
        EXPECT_TRUE(frame->isAncestorOf(Focus())) << Focus()->objectName().toStdString();
    }
    EXPECT_TRUE(reached.contains(frame->edPassword));
    // After eight Tabs the focus may be on any control of the frame, so it is brought back to the
    // user field before typing.
    ASSERT_TRUE(TabTo(frame->edUser));

    Type(KDemoUser);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), frame->edPassword);
    Type(KDemoPassword);
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Window->btnMenu->isEnabled() && frame->isHidden(); }))
        << Dialogs->Texts().join(u'\n').toStdString();

    // The home page has the focus; Return opens the tile "Ticket".
    ASSERT_TRUE(TabTo(TicketTile(*Window)));
    Key(Qt::Key_Return);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket)
        << Dialogs->Texts().join(u'\n').toStdString();
    // The focus has to move along with the page; otherwise the next key would go to a tile that is
    // no longer shown.
    ASSERT_TRUE(Window->tiCreateTicket->isAncestorOf(Focus()));
    // Two tickets of the second kind: the count by arrow, the button by Tab and Space.
    ASSERT_TRUE(TabTo(Window->tbCreateTicketCount));
    Key(Qt::Key_Up);
    // The count starts at 1, so one press of the arrow makes 2.
    EXPECT_EQ(Window->tbCreateTicketCount->value(), 2);
    ASSERT_TRUE(TabTo(TicketButton(*Window, 1)));
    Key(Qt::Key_Space);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau)
        << Dialogs->Texts().join(u'\n').toStdString();
    QStringList codes;
    for (const PreparedPage& page : Window->TicketBeleg->preparedReport()->pages)
        for (const ReportObject& object : page.objects)
            if (object.name == QLatin1String("frxDBDataset1_id"))
                codes.append(object.text);
    // One code for each ticket. Asserted before codes[0] and codes[1] are used below.
    ASSERT_EQ(codes.size(), 2);
    ASSERT_TRUE(TabTo(PrintButton(*Window)));
    Key(Qt::Key_Return);
    const QString printed = Cups->WaitForOnePdf();
    EXPECT_TRUE(printed.contains(codes[0]) && printed.contains(codes[1])) << printed.toStdString();
    ASSERT_TRUE(Idle());
    // Printing leads back to the ticket page, not home, which is why a single Escape is enough
    // below.
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);

    // Escape goes home; the code of one printed ticket is checked.
    Key(Qt::Key_Escape);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
    ASSERT_TRUE(TabTo(CheckTile(*Window)));
    Key(Qt::Key_Return);
    ASSERT_TRUE(Idle());
    // The code field takes the focus as the page opens, so the code can be typed without a Tab
    // first.
    ASSERT_EQ(Focus(), Window->edTicketCode);
    // This ticket was sold a moment ago in the same run, so the server knows it and the answer
    // starts with its creation.
    Type(codes[1]);
    Key(Qt::Key_Return);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Window->labCheckCancel->text().startsWith(QStringLiteral("Erstellt: ")))
        << Window->labCheckCancel->text().toStdString() << " " << Dialogs->Texts().join(u'\n').toStdString();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
}

TEST_F(KeysAlone, TheMenuOpensWithF10OrAltAndIsWorkedWithArrowsReturnAndEscape)
{
    Started();
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled() && Frame()->isHidden(); }));
    // "Menü" and "Beenden" are in the tab order.
    ASSERT_TRUE(TabTo(Window->btnMenu));
    ASSERT_TRUE(TabTo(Window->btnExit));

    for (Qt::Key opener : {Qt::Key_F10, Qt::Key_Alt}) {
        SCOPED_TRACE(opener == Qt::Key_F10 ? "F10" : "Alt");
        // Each round starts from a tile, because the round before left the focus on btnMenu.
        ASSERT_TRUE(TabTo(CheckTile(*Window)));
        Key(opener);
        // Checked without a wait: the menu has to count as open, with the focus on its first
        // entry, as soon as the key has been handled.
        ASSERT_TRUE(Window->MultiView1->isShowed());
        EXPECT_EQ(Focus(), Window->ListBoxItemSales);
        Key(Qt::Key_Down);
        EXPECT_EQ(Focus(), DesignerMenuEntry(*Window));
        Key(Qt::Key_Up);
        // The first Up returns from the second entry to the first; this one goes over the edge to
        // the last.
        Key(Qt::Key_Up);
        EXPECT_EQ(Focus(), ExitMenuEntry(*Window)) << "round from the first entry to the last";
        // Tab stays in the menu.
        for (int i = 0; i < 6; ++i) {
            Key(Qt::Key_Tab);
            EXPECT_TRUE(Window->ListBox1->isAncestorOf(Focus())) << Focus()->objectName().toStdString();
        }
        Key(Qt::Key_Escape);
        EXPECT_FALSE(Window->MultiView1->isShowed());
        // Closing puts the focus on the menu button, not back on the tile that had it before.
        EXPECT_EQ(Focus(), Window->btnMenu);
    }

    Key(Qt::Key_F10);
    ASSERT_EQ(Focus(), Window->ListBoxItemSales);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    // The first Down reaches the designer entry, the second the options entry.
    ASSERT_EQ(Focus(), OptionsMenuEntry(*Window));
    Key(Qt::Key_Return);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiOptions);
    EXPECT_TRUE(Window->tiOptions->isAncestorOf(Focus()))
        << (Focus() ? Focus()->objectName().toStdString() : "");
    // Off the home page the menu keys do nothing.
    Key(Qt::Key_F10);
    EXPECT_FALSE(Window->MultiView1->isShowed());
}

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Alpha is ignored.
double Luminance(QRgb AColour)
{
    const auto channel = [](int V) {
        const double c = V / 255.0;
        // Undoes the sRGB curve. Dark values lie on its straight part: 10 / 255 = 0.0392 is still
        // divided, 11 / 255 = 0.0431 already goes through the power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(AColour)) + 0.7152 * channel(qGreen(AColour)) +
           0.0722 * channel(qBlue(AColour));
}

double Contrast(QRgb A, QRgb B)
{
    const double a = Luminance(A);
    const double b = Luminance(B);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black and white 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The window's picture of AControl's place and a little around it.
QImage Picture(QWidget* AWindow, QWidget* AControl)
{
    // In window coordinates, 4 pixels wider on each side, so that a ring drawn outside the
    // control's own rectangle counts too. The window is grabbed rather than the control for the
    // same reason.
    const QRect place(AControl->mapTo(AWindow, QPoint(0, 0)), AControl->size());
    return AWindow->grab(place.adjusted(-4, -4, 4, 4)).toImage().convertToFormat(QImage::Format_RGB32);
}

// The focus appearance of WCAG 2.2: the pixels that change by 3:1 or more when AControl takes the
// focus cover at least the area of a 2 pixel thick line round it. AControl has the focus; a
// failure names it.
QString FocusRingFault(QWidget* AWindow, QWidget* AControl)
{
    // Lets pending repaints and focus changes finish, so the picture shows the settled state; the
    // same is needed after clearFocus().
    QApplication::processEvents();
    const QImage focused = Picture(AWindow, AControl);
    AControl->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = Picture(AWindow, AControl);
    // Gives the focus back as if by Tab. FocusRingFaults sends its next Tab from this control, so
    // the round would break off without it.
    AControl->setFocus(Qt::TabFocusReason);
    qint64 changed = 0;
    for (int y = 0; y < unfocused.height(); ++y)
        for (int x = 0; x < unfocused.width(); ++x)
            changed += Contrast(unfocused.pixel(x, y), focused.pixel(x, y)) >= 3.0 ? 1 : 0;
    // The area of a frame 2 pixels thick just inside the control: w*h - (w-4)*(h-4) = 4w + 4h -
    // 16. For 100 x 30 that is 400 + 120 - 16 = 504 pixels. The 16 takes out the corners, which
    // the four sides would count twice.
    const qint64 needed = 2 * (2 * AControl->width() + 2 * AControl->height()) - 16;
    // An empty string means no fault; the caller tests for that.
    if (changed >= needed)
        return {};
    return QStringLiteral("%1 (%2): %3 of %4 pixels change by 3:1")
        .arg(AControl->objectName(), QString::fromLatin1(AControl->metaObject()->className()))
        .arg(changed)
        .arg(needed);
}

// The ring of every control that Tab reaches from the focused one, once round.
QStringList FocusRingFaults(QWidget* AWindow)
{
    if (!QApplication::focusWidget())
        FocusFirstWithin(AWindow);
    QWidget* start = QApplication::focusWidget();
    if (!start)
        return {QStringLiteral("no control takes the focus")};
    QStringList faults;
    QSet<QWidget*> seen;
    // Ends at the first control met a second time, so it also ends when Tab circles among a few
    // controls without returning to the start.
    for (QWidget* w = start; !seen.contains(w);) {
        seen.insert(w);
        if (const QString fault = FocusRingFault(AWindow, w); !fault.isEmpty())
            faults.append(fault);
        QTest::keyClick(w, Qt::Key_Tab);
        // Read after the key, as Tab may land anywhere. Null ends the round with a fault, since
        // there would be no control to send the next Tab to.
        w = QApplication::focusWidget();
        if (!w)
            return faults << QStringLiteral("Tab leaves no control with the focus");
    }
    return faults;
}

} // namespace

// Measures the focus ring on each page in turn. The pages have to be at rest while FocusRingFaults
// runs, because it compares two pictures taken one after the other and any other movement would
// count as changed pixels.
TEST_F(Accessibility, EveryFocusedControlShowsARingThatStandsOut)
{
    Started();
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "login frame";
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled() && Frame()->isHidden(); }));
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "home page";
    Window->btnMenu->click();
    ASSERT_TRUE(WaitFor([this] { return Window->MultiView1->isVisible(); }));
    // isVisible() does not tell whether the menu is still moving, and Idle() watches only the
    // pages and the busy indicator, so a fixed pause lets it settle. The same goes for closing it
    // below.
    QTest::qWait(300);
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "menu";
    Window->MultiView1->hideMaster();
    QTest::qWait(300);

    TicketTile(*Window)->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "ticket page";
    TicketButton(*Window, 0)->click();
    ASSERT_TRUE(Idle());
    // Without this check a sale that failed would leave the ticket page up, and its rings would be
    // measured again under the name of the preview.
    ASSERT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "preview page";
    Window->btnBack->click();
    ASSERT_TRUE(Idle());
    Window->btnBack->click();
    ASSERT_TRUE(Idle());

    CheckTile(*Window)->click();
    ASSERT_TRUE(Idle());
    Window->edTicketCode->setText(QStringLiteral("XXXXXX"));
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "check page";
    Window->btnBack->click();
    ASSERT_TRUE(Idle());

    Window->btnMenu->click();
    OptionsMenuEntry(*Window)->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "options page";
    Window->btnBack->click();
    ASSERT_TRUE(Idle());

    Window->btnMenu->click();
    Window->ListBoxItemSales->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(FocusRingFaults(Window.get()).join(u'\n').toStdString(), "") << "sales page";
}
