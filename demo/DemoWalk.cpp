/*
 * Takes a scripted operator through the counter's work and stops at the first thing that does not
 * come out as expected. RunDemoWalk builds a TWalk and runs one of two fixed orders of steps, with
 * or without an update on offer. The steps build on each other: the login comes first, Preview
 * reads the bought tickets' codes into FCodes, and Check, Sales and Cancel look for those codes
 * again. A failed expectation travels as TDemoFailure up to RunDemoWalk, which closes the
 * program's windows and reports 1; a completed walk reports 0.
 */
#include "DemoWalk.h"

#include "DemoOperator.h"
#include "OrvelControls.h"
#include "PreparedReport.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "SalesExport.h"
#include "SalesPage.h"
#include "TAniIndicator.h"
#include "TMultiView.h"
#include "TTabControl.h"
#include "UpdateU.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace zelvo {

namespace {

// Pages of the main window by index.
constexpr int KHomePage = 0;
constexpr int KTicketPage = 1;
constexpr int KPreviewPage = 2;
constexpr int KCheckPage = 3;
constexpr int KOptionsPage = 7;
constexpr int KSalesPage = 9;
constexpr int KShiftPage = 10;

constexpr int KTicketCount = 3;
// Differs from KTicketCount, so RollTickets has to move the slider even when the last sale's count
// is still set.
constexpr int KRollTicketCount = 2;

// The standard template's field that shows the ticket code.
const QString KCodeObject = QStringLiteral("frxDBDataset1_id");

// Downloading, checking and unpacking the program folder under Wine on a loaded machine.
constexpr int KInstallMs = 180000;

// A step method starts at the page where the one before it ended; where it needs the home page and
// may be elsewhere, it calls Back. Whoever moves a step has to check what it expects to be open.
class TWalk
{
public:
    // A main window without these controls fails here, as step 0 because no step has begun.
    TWalk(QWidget& AWindow, const TDemoOptions& AOptions)
        : FWindow(AWindow), FOptions(AOptions), FOp(AWindow, AOptions.ShotDir, AOptions.ShotPrefix),
          FPages(FOp.Find<TTabControl>(QStringLiteral("tcMain"))),
          FAni(FOp.Find<TAniIndicator>(QStringLiteral("AniInd")))
    {
        // Clicks during a page slide would aim at controls that are still moving, so Click waits
        // for the slide to end.
        FOp.SetBusy([this] { return FPages->isSliding(); });
    }

    // The order matters: Print needs the preview that Preview opens, Options clicks in the menu
    // that Menu leaves open, and Designer clicks its button without changing the page first.
    void Run()
    {
        if (FOptions.Update)
            return RunUpdate();
        Login();
        Tickets();
        Preview();
        Print();
        Check();
        Menu();
        Options();
        Designer();
        Sales();
        RollTickets();
        Cancel();
        LogOff();
        FOp.Step(QStringLiteral("\"Beenden\""));
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("btnExit"));
    }

private:
    // The counter's main path, then the update the server offers.
    void RunUpdate()
    {
        Login();
        // The offer lies over its whole parent, so it has to go before Tickets clicks a tile.
        DeclineUpdate();
        Tickets();
        Preview();
        Print();
        Check();
        Cancel();
        Sales();
        LogOff();
        InstallUpdate();
    }

    template <class T> T* Find(const char* AName) const { return FOp.Find<T>(QLatin1String(AName)); }

    // Waits for page AIndex with no server call running and the slide ended.
    void WaitForPage(int AIndex, const QString& AName)
    {
        FOp.WaitFor(AName, [&] {
            return FPages->currentIndex() == AIndex && FAni->isHidden() && !FPages->isSliding();
        });
    }

    // Presses the back button until page AIndex is current; when it already is, nothing is
    // clicked. Each round waits for the page to change before looking again, as a second click on
    // the old state could go one page too far. Where the button changes nothing, the wait fails
    // and ends the loop.
    void Back(int AIndex)
    {
        while (FPages->currentIndex() != AIndex) {
            const int from = FPages->currentIndex();
            FOp.Click(Find<QToolButton>("btnBack"));
            FOp.WaitFor(QStringLiteral("the page before page %1").arg(from),
                        [&] { return FPages->currentIndex() != from && !FPages->isSliding(); });
        }
    }

    void Login()
    {
        FOp.Step(QStringLiteral("the login frame"));
        // Without a window manager nobody gives the window the focus, as a
        // desktop would when the program starts: message boxes then open over
        // the window and keys go where the operator clicked.
        FWindow.activateWindow();
        if (!FOp.Within(5000, [&] { return FWindow.isActiveWindow(); }))
            FOp.Log(QStringLiteral("  the window did not become active; walking on without the focus"));
        // Lookup and not Find: the frame may not exist yet, and Find would fail at once instead of
        // waiting. The frame counts as slid in when its top edge is at 0.
        FOp.WaitFor(QStringLiteral("the login frame"), [&] {
            const QWidget* frame = FOp.Lookup<QWidget>(QStringLiteral("fraLogin"));
            const QWidget* user = FOp.Lookup<QLineEdit>(QStringLiteral("edUser"));
            return frame && frame->isVisible() && frame->y() == 0 && user && user->isVisible();
        });
        FOp.Shot(QStringLiteral("01-login.png"));

        FOp.Step(QStringLiteral("log in as ") + FOptions.User);
        LogIn();
        FOp.NoMessages();
        // With an update on offer, the home page is photographed once its frame has gone.
        if (!FOptions.Update)
            FOp.Shot(QStringLiteral("02-home.png"));
    }

    // Types the operator's name and password into the login frame and waits for the home page.
    void LogIn()
    {
        // The program may delete the frame after the login; the QPointer then reads null, and the
        // wait below takes a deleted frame as gone, just like a hidden one.
        const QPointer<QWidget> frame = Find<QWidget>("fraLogin");
        FOp.TypeInto(Find<QLineEdit>("edUser"), FOptions.User);
        auto* password = Find<QLineEdit>("edPassword");
        FOp.TypeInto(password, FOptions.Password);
        FOp.Key(password, Qt::Key_Return);
        auto* menu = Find<QToolButton>("btnMenu");
        FOp.WaitFor(QStringLiteral("the home page after the login"), [&] {
            return menu->isEnabled() && menu->isVisible() && (!frame || !frame->isVisible());
        });
        WaitForPage(KHomePage, QStringLiteral("the home page"));
    }

    // The update frame the login slid in, once it is in place; each login makes a new one.
    TfraUpdate* OfferedUpdate(const QString& AWhat)
    {
        TfraUpdate* offer = nullptr;
        FOp.WaitFor(AWhat, [&] {
            offer = nullptr;
            // Frames of an earlier login may still exist, hidden. The one wanted is visible and
            // covers its parent exactly: in a parent of 800x600, a frame still at 0,40 is passed
            // over and looked at again in the next turn.
            for (TfraUpdate* frame : FWindow.findChildren<TfraUpdate*>())
                if (frame->isVisible() && frame->geometry() == frame->parentWidget()->rect())
                    offer = frame;
            return offer != nullptr;
        });
        return offer;
    }

    void DeclineUpdate()
    {
        FOp.Step(QStringLiteral("the update offered after the login, \"Nein\""));
        TfraUpdate* offer = OfferedUpdate(QStringLiteral("the update frame"));
        FOp.Shot(QStringLiteral("02-update-offer.png"));
        FOp.Click(offer->btnNein);
        const QPointer<TfraUpdate> gone(offer);
        FOp.WaitFor(QStringLiteral("the update frame out of view"),
                    [&] { return !gone || gone->isHidden(); });
        WaitForPage(KHomePage, QStringLiteral("the home page"));
        FOp.NoMessages();
        FOp.Shot(QStringLiteral("02-home.png"));
    }

    // The next login is offered the update again: "Ja" installs it, "Ok" restarts the program.
    void InstallUpdate()
    {
        FOp.Step(QStringLiteral("log in again: the update offered anew, \"Ja\", then \"Ok\""));
        LogIn();
        TfraUpdate* offer = OfferedUpdate(QStringLiteral("the update frame again"));
        // The same button serves twice: as "Ja" here and, once the update is installed, as "Ok"
        // below.
        FOp.Click(offer->btnJaOk);
        // The label must show this exact text. Another text runs into the limit of 180 s, set here
        // because the usual 30 s are meant for a server call.
        FOp.WaitFor(
            QStringLiteral("the installed update"),
            [&] {
                return offer->lbCheckServer->text() ==
                       QStringLiteral("Das Update wurde erfolgreich installiert.");
            },
            KInstallMs);
        FOp.NoMessages();
        FOp.Shot(QStringLiteral("15-update-installed.png"));
        FOp.Log(QStringLiteral("  installed; \"Ok\" restarts the program"));
        FOp.Click(offer->btnJaOk);
    }

    void Tickets()
    {
        FOp.Step(QStringLiteral("tile \"Ticket\", %1 tickets on the track bar").arg(KTicketCount));
        FOp.Click(Find<QToolButton>("Layout1"));
        WaitForPage(KTicketPage, QStringLiteral("the ticket page with the catalogue"));
        FOp.NoMessages();
        auto* count = Find<QSlider>("tbCreateTicketCount");
        count->setFocus(Qt::TabFocusReason);
        const int up = count->orientation() == Qt::Vertical ? Qt::Key_Up : Qt::Key_Right;
        // One key press per missing step: from 1 the loop presses twice to reach 3. A slider
        // already above the target gets no key, and the wait below then fails.
        for (int i = count->value(); i < KTicketCount; ++i)
            FOp.Key(count, up);
        auto* tag = Find<QLabel>("Label16");
        // The slider's value alone would not show that the window followed; the price tag must
        // read "3 mal" too.
        FOp.WaitFor(QStringLiteral("the count %1 on the price tag").arg(KTicketCount), [&] {
            return count->value() == KTicketCount && tag->isVisible() &&
                   tag->text() == QStringLiteral("%1 mal").arg(KTicketCount);
        });
        FOp.Log(QStringLiteral("  first button: ") +
                Find<QLabel>("lbTicket0")->text().replace(QStringLiteral("\r\n"), QStringLiteral(" | ")));
        FOp.Shot(QStringLiteral("03-tickets.png"));
    }

    void Preview()
    {
        FOp.Step(QStringLiteral("buy at the first ticket button, the preview"));
        FOp.Click(Find<QPushButton>("SpeedButton2"));
        WaitForPage(KPreviewPage, QStringLiteral("the preview page (is \"report.preview\" on?)"));
        FOp.NoMessages();
        auto* preview = Find<ReportPreview>("frxPreview");
        // The page may be current before the report is ready, so the codes are counted until there
        // are exactly 3; one ticket too few or too many fails after the time limit.
        FOp.WaitFor(QStringLiteral("the tickets in the preview"),
                    [&] { return CodesIn(*preview).size() == KTicketCount; });
        FCodes = CodesIn(*preview);
        FOp.Log(QStringLiteral("  ticket codes: ") + FCodes.join(QStringLiteral(", ")));
        FOp.Shot(QStringLiteral("04-preview.png"));
    }

    // Collects the text of the code field from page after page, in the order of the prepared
    // pages. Without a prepared report the list is empty, so a wait that counts codes simply goes
    // on.
    static QStringList CodesIn(const ReportPreview& APreview)
    {
        QStringList codes;
        if (const auto prepared = APreview.preparedReport())
            for (const PreparedPage& page : prepared->pages)
                for (const ReportObject& object : page.objects)
                    if (object.name == KCodeObject)
                        codes.append(object.text);
        return codes;
    }

    void Print()
    {
        FOp.Step(QStringLiteral("\"Drucken\""));
        // Naming the message makes it an expected one: no wait of this step fails on it, and its
        // picture becomes 05-print-failed.png when this is step 5.
        FOp.ExpectMessage(QStringLiteral("print-failed"));
        FOp.Click(Find<QPushButton>("Button1"));
        // No message after the click counts as printed, and then the program has to return to the
        // ticket page by itself.
        const QStringList messages = FOp.TakeMessages();
        if (messages.isEmpty()) {
            WaitForPage(KTicketPage, QStringLiteral("the ticket page after printing"));
            FOp.Log(QStringLiteral("  printed on the default printer"));
            FOp.Shot(QStringLiteral("05-printed.png"));
            return;
        }
        // With a printer set up, a message is a failure. Without one it is the expected answer,
        // provided the tickets are still in the preview.
        if (FOptions.Printer)
            FOp.Fail(QStringLiteral("printing failed: ") + messages.join(QStringLiteral(" / ")));
        FOp.Log(QStringLiteral("  no printer: the tickets stay in the preview"));
        if (FPages->currentIndex() != KPreviewPage)
            FOp.Fail(QStringLiteral("the preview went away although nothing was printed"));
    }

    void Check()
    {
        FOp.Step(QStringLiteral("tile \"Ticket Check\" with the ticket code ") + FCodes.first());
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("Layout2"));
        WaitForPage(KCheckPage, QStringLiteral("the check page"));
        FOp.TypeInto(Find<QLineEdit>("edTicketCode"), FCodes.first());
        FOp.Click(Find<QPushButton>("btnCheckCancel"));
        auto* result = Find<QWidget>("rectCheckCancel");
        // The result area counts only with the indicator hidden, so that the text read below
        // belongs to a finished server call.
        FOp.WaitFor(QStringLiteral("the check's result"),
                    [&] { return result->isVisible() && FAni->isHidden(); });
        FOp.NoMessages();
        const QString text = Find<QLabel>("labCheckCancel")->text();
        FOp.Log(QStringLiteral("  result: ") +
                QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" | ")));
        if (!text.startsWith(QStringLiteral("Erstellt: ")))
            FOp.Fail(QStringLiteral("the server does not know the printed ticket"));
        FOp.Shot(QStringLiteral("06-check.png"));
    }

    void Menu()
    {
        FOp.Step(QStringLiteral("the menu"));
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("btnMenu"));
        auto* menu = Find<TMultiView>("MultiView1");
        auto* options = Find<QPushButton>("ListBoxItem3");
        FOp.WaitFor(QStringLiteral("the menu"), [&] { return menu->isShowed() && options->isVisible(); });
        FOp.Shot(QStringLiteral("07-menu.png"));
    }

    void Options()
    {
        FOp.Step(QStringLiteral("menu entry \"Einstellungen\""));
        FOp.Click(Find<QPushButton>("ListBoxItem3"));
        WaitForPage(KOptionsPage, QStringLiteral("the options page"));
        FOp.NoMessages();
        FOp.Shot(QStringLiteral("08-options.png"));
    }

    void Designer()
    {
        FOp.Step(QStringLiteral("\"Bearbeiten\": the print designer"));
        // The click returns only when the designer has been closed, so the work inside is handed
        // over as a function. It must close the designer itself, which the Escape key at its end
        // does.
        FOp.WithModal<ReportDesigner>(
            QStringLiteral("the print designer"), [&] { FOp.Click(Find<QPushButton>("btnEditTemplate")); },
            [&](ReportDesigner& ADesigner) {
                FOp.Shot(QStringLiteral("09-designer.png"), &ADesigner);
                // The size it takes on a 1024x768 screen: everything in view, the panel scrolls.
                ADesigner.resize(1024, 768);
                FOp.Shot(QStringLiteral("09-designer-1024x768.png"), &ADesigner);
                // Closed the way the operator leaves it: the program then
                // stores the template as the operator's own.
                FOp.Key(&ADesigner, Qt::Key_Escape);
            });
        FOp.NoMessages();
        const QString file = QApplication::applicationDirPath() + QStringLiteral("/report01.fr3");
        if (!QFile::exists(file))
            FOp.Fail(QStringLiteral("closing the designer did not store ") + file);
        FOp.Log(QStringLiteral("  the designer stored ") + file);
    }

    void Sales()
    {
        FOp.Step(QStringLiteral("menu entry \"Verkäufe\": today's sales, saved as CSV and as a workbook"));
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("btnMenu"));
        auto* menu = Find<TMultiView>("MultiView1");
        auto* entry = Find<QPushButton>("ListBoxItemSales");
        FOp.WaitFor(QStringLiteral("the menu"), [&] { return menu->isShowed() && entry->isVisible(); });
        FOp.Click(entry);
        WaitForPage(KSalesPage, QStringLiteral("the sales page"));
        FOp.NoMessages();
        auto* page = Find<TfraSales>("fraSales");
        QStringList listed;
        for (const TSale& sale : page->Model()->Sales())
            listed.append(sale.Code);
        // The page may list other sales of the day too; what counts is that each ticket code from
        // Preview is among them.
        for (const QString& code : FCodes)
            if (!listed.contains(code))
                FOp.Fail(QStringLiteral("the sales page does not list the bought ticket ") + code);
        FOp.Log(QStringLiteral("  ") +
                QString(page->labSalesSums->text()).replace(u'\n', QStringLiteral(" | ")));
        FOp.Shot(QStringLiteral("10-sales.png"));

        // The day as CSV and as a workbook, each copied beside the screenshots.
        const auto save = [&](QPushButton* AButton, const QString& AExtension, const QString& AWhat) {
            // mid(1) drops the dot: ".csv" gives the picture name sales-csv.
            FOp.ExpectMessage(QStringLiteral("sales-") + AExtension.mid(1));
            FOp.Click(AButton);
            QStringList said;
            // Taken anew at each turn, as the message may come after the click has returned.
            FOp.WaitFor(QStringLiteral("the message where the %1 went").arg(AWhat), [&] {
                said += FOp.TakeMessages();
                return !said.isEmpty();
            });
            // The expected path is worked out here and compared with the message, so a file saved
            // elsewhere is noticed.
            const QString file = SalesExportFile(page->Day().Day, AExtension);
            const QString copy =
                QDir(FOptions.ShotDir).filePath(FOptions.ShotPrefix + QFileInfo(file).fileName());
            // QFile::copy does not overwrite, so a copy from an earlier walk goes first.
            QFile::remove(copy);
            if (!said.join(u' ').contains(file) || !QFile::copy(file, copy))
                FOp.Fail(QStringLiteral("the sales page saved no %1 as ").arg(AWhat) + file);
            FOp.Log(QStringLiteral("  the day's sales: ") + copy);
        };
        save(page->btnSalesCsv, QStringLiteral(".csv"), QStringLiteral("CSV"));
        save(page->btnSalesXlsx, QStringLiteral(".xlsx"), QStringLiteral("workbook"));
    }

    // The counter prints on 80 mm roll paper: "Bon (80 mm)" on the options page,
    // two tickets, saved with "Als PDF speichern".
    void RollTickets()
    {
        FOp.Step(QStringLiteral("\"Bon (80 mm)\" on the options page, %1 tickets saved as PDF")
                     .arg(KRollTicketCount));
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("btnMenu"));
        auto* menu = Find<TMultiView>("MultiView1");
        auto* options = Find<QPushButton>("ListBoxItem3");
        FOp.WaitFor(QStringLiteral("the menu"), [&] { return menu->isShowed() && options->isVisible(); });
        FOp.Click(options);
        WaitForPage(KOptionsPage, QStringLiteral("the options page"));
        auto* roll = Find<QPushButton>("btnTemplateRoll");
        FOp.Click(roll);
        FOp.WaitFor(QStringLiteral("\"Bon (80 mm)\" chosen"), [&] { return roll->isChecked(); });
        FOp.NoMessages();

        Back(KHomePage);
        FOp.Click(Find<QToolButton>("Layout1"));
        WaitForPage(KTicketPage, QStringLiteral("the ticket page"));
        auto* count = Find<QSlider>("tbCreateTicketCount");
        count->setFocus(Qt::TabFocusReason);
        // Without a printer the last sale's count is still set.
        const bool upright = count->orientation() == Qt::Vertical;
        // At most one of the two loops runs: from 3 one key down, from 1 one key up.
        for (int i = count->value(); i < KRollTicketCount; ++i)
            FOp.Key(count, upright ? Qt::Key_Up : Qt::Key_Right);
        for (int i = count->value(); i > KRollTicketCount; --i)
            FOp.Key(count, upright ? Qt::Key_Down : Qt::Key_Left);
        FOp.WaitFor(QStringLiteral("the count %1").arg(KRollTicketCount),
                    [&] { return count->value() == KRollTicketCount; });
        FOp.Click(Find<QPushButton>("SpeedButton2"));
        WaitForPage(KPreviewPage, QStringLiteral("the preview page"));
        FOp.NoMessages();
        auto* preview = Find<ReportPreview>("frxPreview");
        // The preview may still hold the earlier sale; the roll flag and the count of 2 together
        // tell the new report from it.
        FOp.WaitFor(QStringLiteral("the roll tickets in the preview"), [&] {
            const auto prepared = preview->preparedReport();
            return prepared && prepared->page.roll && CodesIn(*preview).size() == KRollTicketCount;
        });
        // Not added to FCodes, so Cancel still works on a ticket of the first sale.
        const QStringList codes = CodesIn(*preview);
        FOp.Log(QStringLiteral("  roll ticket codes: ") + codes.join(QStringLiteral(", ")));
        FOp.Shot(QStringLiteral("11-roll-preview.png"));

        FOp.ExpectMessage(QStringLiteral("roll-pdf"));
        FOp.Click(Find<QPushButton>("btnSavePdf"));
        QStringList said;
        FOp.WaitFor(QStringLiteral("the message where the PDF went"), [&] {
            said += FOp.TakeMessages();
            return !said.isEmpty();
        });
        // The path is the last line of what was said: a message with the lines "saved" and "x.pdf"
        // gives "x.pdf".
        const QString pdf = said.join(u'\n').section(u'\n', -1).trimmed();
        const QString copy = QDir(FOptions.ShotDir).filePath(QStringLiteral("tickets-roll.pdf"));
        QFile::remove(copy);
        if (!pdf.endsWith(QStringLiteral(".pdf")) || !QFile::copy(pdf, copy))
            FOp.Fail(QStringLiteral("\"Als PDF speichern\" saved no PDF: ") +
                     said.join(QStringLiteral(" / ")));
        FOp.Log(QStringLiteral("  the roll tickets: ") + copy);
    }

    // Check looked up the first code in the list; this step cancels the last, which with three
    // tickets is another entry.
    void Cancel()
    {
        FOp.Step(QStringLiteral("tile \"Storno\" with the ticket code ") + FCodes.last());
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("Layout3"));
        WaitForPage(KCheckPage, QStringLiteral("the cancel page"));
        FOp.TypeInto(Find<QLineEdit>("edTicketCode"), FCodes.last());
        FOp.ExpectMessage(QStringLiteral("13-cancel-question.png"));
        // Stays in force for the rest of the walk, so a later question would get "Ja" as well.
        FOp.AnswerQuestions(true);
        FOp.Click(Find<QPushButton>("btnCheckCancel"));
        auto* result = Find<QWidget>("rectCheckCancel");
        FOp.WaitFor(QStringLiteral("the cancel's result"),
                    [&] { return result->isVisible() && FAni->isHidden(); });
        const QStringList asked = FOp.TakeMessages();
        // Exactly one question with this code is accepted: no question, a second message or
        // another code fails the step, even if the ticket has been cancelled by then.
        if (asked != QStringList{QStringLiteral("Ticket %1 stornieren?").arg(FCodes.last())})
            FOp.Fail(QStringLiteral("the cancel was not asked for first: ") +
                     asked.join(QStringLiteral(" / ")));
        const QString text = Find<QLabel>("labCheckCancel")->text();
        FOp.Log(QStringLiteral("  result: ") + text);
        if (!text.startsWith(QStringLiteral("Storniert: ")))
            FOp.Fail(QStringLiteral("the ticket was not cancelled"));
    }

    void LogOff()
    {
        FOp.Step(QStringLiteral("menu entry \"Abmelden\": the shift report, then the login frame"));
        Back(KHomePage);
        FOp.Click(Find<QToolButton>("btnMenu"));
        auto* menu = Find<TMultiView>("MultiView1");
        auto* logOff = Find<QPushButton>("ListBoxItem5");
        FOp.WaitFor(QStringLiteral("the menu"), [&] { return menu->isShowed() && logOff->isVisible(); });
        FOp.Click(logOff);
        WaitForPage(KShiftPage, QStringLiteral("the shift report"));
        FOp.NoMessages();
        FOp.Shot(QStringLiteral("14-shift-report.png"));
        FOp.Click(Find<QPushButton>("btnShiftDone"));
        FOp.WaitFor(QStringLiteral("the login frame for the next operator"), [&] {
            const QWidget* frame = FOp.Lookup<QWidget>(QStringLiteral("fraLogin"));
            return frame && frame->isVisible() && frame->y() == 0;
        });
        if (Find<QToolButton>("btnMenu")->isEnabled())
            FOp.Fail(QStringLiteral("the menu still opens after the log off"));
        FOp.NoMessages();
        FOp.Shot(QStringLiteral("12-logoff.png"));
    }

    QWidget& FWindow;
    const TDemoOptions& FOptions;
    // Has to stay declared before FPages and FAni: members are built in the order of declaration,
    // and both are found through it.
    TDemoOperator FOp;
    TTabControl* FPages;
    TAniIndicator* FAni;
    // Filled by Preview; Check and Cancel take the first and last entry and need it not to be
    // empty.
    QStringList FCodes;
};

} // namespace

// Returns 0 when the walk came through and 1 after a failed expectation. Exceptions other than
// TDemoFailure are not caught here.
int RunDemoWalk(QWidget& AWindow, const TDemoOptions& AOptions)
{
    try {
        TWalk walk(AWindow, AOptions);
        walk.Run();
        TDemoOperator::Log(QStringLiteral("the walk is complete; the program ends"));
        return 0;
    } catch (const TDemoFailure& e) {
        // By now the walk and its operator are destroyed, so no timer answers message boxes while
        // the windows below are closed.
        TDemoOperator::Log(QString::fromStdString(e.what()));
    }
    // Whatever is still open goes, then the program ends as if closed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &AWindow && widget->isVisible())
            widget->close();
    AWindow.close();
    return 1;
}

} // namespace zelvo
