// The counter's daily work against the reference server: the catalogue on the
// ticket buttons, the purchase with its preview or immediate print on a real
// CUPS queue, and the check and cancel page.

#include "HttpClient.h"
#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelDMUtils.h"
#include "PrivateCups.h"
#include "QrScan.h"
#include "Report.h"
#include "ReportPreview.h"
#include "SalesPage.h"
#include "ShiftPage.h"
#include "SqliteDb.h"
#include "TAniIndicator.h"
#include "TMultiView.h"

#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <iostream>
#include <utility>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// The ids by which the program names its server operations. The tests use them to limit a fault to
// one operation and to pick the purchases out of the recorded requests.
const QString KIdCatalogue = QStringLiteral("e18d5367-3a50-4907-80a6-53da0a5e87d9");
const QString KIdPurchase = QStringLiteral("8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0");

// Fixture for the tests at the counter. LoggedIn ends on the home tiles, OpenCatalogue goes on to
// the ticket buttons, Buy presses one and hands back the codes prepared. Configure changes how the
// reference server behaves, and TearDown takes those changes back.
class Tickets : public ProgramRun
{
protected:
    void TearDown() override
    {
        // The server outlives the single test, so a limit or fault left behind would reach the
        // next one. The pointer is empty when a test has ended the server itself. The reset comes
        // before the base teardown because it still needs the port.
        if (Server)
            Configure(QStringLiteral("catalogue-limit=-1&fault-clear"));
        ProgramRun::TearDown();
    }

    // A logged-in program run; APreview is the setting "report.preview", ASeed
    // sets further settings before the window starts.
    void LoggedIn(bool APreview = true, const std::function<void()>& ASeed = {})
    {
        StartUnits();
        SeedSettings([&] {
            SetIni(QStringLiteral("report.preview"), APreview);
            // Runs inside SeedSettings, so further settings are written together with the preview
            // one. An empty std::function would throw when called, hence the test before it.
            if (ASeed)
                ASeed();
        });
        ShowWindow();
        PointAtServer(Server->Port());
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
        LoginWith(KDemoUser, KDemoPassword);
        ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }))
            << Dialogs->Texts().join(u'\n').toStdString();
    }

    // Posts to the reference server's own config address, apart from the program's connection.
    // AQuery enters the URL as it stands, so values in it have to be percent-encoded already. It
    // is filled in last because a further arg() would take escapes such as %22 for place markers.
    void Configure(const QString& AQuery) const
    {
        HttpClient client;
        client.post(
            QStringLiteral("http://127.0.0.1:%1/_refserver/config?%2").arg(Server->Port()).arg(AQuery), {},
            "application/json");
    }

    // The server's reply to operation AId carries AResult instead of its own.
    void ReplyWith(const QString& AId, const QString& AResult) const
    {
        // Earlier faults are cleared first, so this one stands alone. Both values go into a single
        // arg() call: the encoded JSON is full of escapes like %22, which a second call could
        // mistake for markers.
        Configure(QStringLiteral("fault-clear&fault-scope=%1&fault-result=%2")
                      .arg(AId, QString::fromLatin1(QUrl::toPercentEncoding(AResult))));
    }

    // The operator's template "report01.fr3": the standard one whose ticket
    // code memo reads ACodeText; the setting names it.
    void OperatorTemplate(const QString& ACodeText)
    {
        Report report;
        report.loadFromResource(QStringLiteral("standardfr3"));
        // Changes the report's own template in place, so saveToFile writes the changed memo. The
        // file lands in the program folder under the name the setting gets; the caller runs this
        // as ASeed, before the window is made.
        report.reportTemplate().findObject(QStringLiteral("frxDBDataset1_id"))->text = ACodeText;
        report.saveToFile(FProgramDir.filePath(QStringLiteral("report01.fr3")));
        SetIni(QStringLiteral("report.template.user"), QStringLiteral("report01.fr3"));
    }

    // Lines of the program's log since AFirst that contain AText.
    static int LogLines(qsizetype AFirst, const QString& AText)
    {
        // AFirst is the log's line count taken earlier by the test, so lines from the login or an
        // earlier step are left out of the count.
        int count = 0;
        for (qsizetype i = AFirst; i < stLog->Count(); ++i)
            count += stLog->GetStrings(int(i)).contains(AText) ? 1 : 0;
        return count;
    }

    // Waits until every server call of the window has ended.
    bool Idle() const
    {
        // The 20 seconds leave ample room for the delays the tests set themselves, the longest
        // being 1500 ms.
        return WaitFor([this] { return Window->AniInd->isHidden(); }, 20000);
    }

    void OpenCatalogue()
    {
        TicketTile(*Window)->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket)
            << Dialogs->Texts().join(u'\n').toStdString();
    }

    // Buys ACount tickets of the kind on button AButton and returns the codes
    // the report prepared, in order.
    QStringList Buy(QPushButton* AButton, int ACount)
    {
        // The count is set for each purchase, since the slider does not keep still: it returns to
        // 1 after a successful print and keeps its value after a failed one.
        Window->tbCreateTicketCount->setValue(ACount);
        AButton->click();
        // An EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns a list. The callers check the number of codes themselves.
        EXPECT_TRUE(Idle());
        return PreparedCodes();
    }

    // Buys one ticket and goes back to the home tiles; returns its code (empty when none came).
    QString BuyOneAndGoHome()
    {
        LoggedIn(true);
        OpenCatalogue();
        const QStringList codes = Buy(TicketButton(*Window, 0), 1);
        // The first press leaves the preview for the ticket buttons, the second leaves those for
        // the home tiles. This is why the login above switches the preview on.
        Window->btnBack->click();
        Window->btnBack->click();
        return codes.size() == 1 ? codes[0] : QString();
    }

    // Walks through all pages, as the standard template puts several tickets on one page and the
    // roll template gives each its own. In both the code stands in the object frxDBDataset1_id. A
    // report not yet prepared gives an empty list.
    QStringList PreparedCodes() const
    {
        QStringList codes;
        if (const auto prepared = Window->TicketBeleg->preparedReport())
            for (const PreparedPage& page : prepared->pages)
                for (const ReportObject& object : page.objects)
                    if (object.name == QLatin1String("frxDBDataset1_id"))
                        codes.append(object.text);
        return codes;
    }

    // The lines of a ticket button as they read (the button keeps amounts and units together with
    // non-breaking spaces).
    QStringList Lines(int AButton) const
    {
        // Turns the non-breaking spaces into plain ones so that tests can write "2,50 €" as it
        // reads. A test about the spaces themselves has to use the label's text directly.
        return Window->lbTicket[AButton]->text().replace(QChar::Nbsp, u' ').split(QStringLiteral("\r\n"));
    }

    // Asks isHidden and not isVisible: a button on a page that is not in front is not visible
    // either, yet it has not been hidden by the catalogue.
    QStringList VisibleButtons() const
    {
        QStringList names;
        for (TLabel* label : Window->lbTicket)
            if (!label->parentWidget()->isHidden())
                names.append(label->parentWidget()->objectName());
        return names;
    }

    // The parameter texts of the purchases the server received.
    QStringList PurchaseParams() const
    {
        // The second parameter of a request is the operation id and the third its argument text,
        // for a purchase "kind|count|login". Shorter requests are skipped, which keeps p[2] within
        // the array.
        QStringList params;
        for (const QJsonValue& request : Server->Inspect(QStringLiteral("requests"))) {
            const QJsonArray p = request.toObject().value(QLatin1String("params")).toArray();
            if (p.size() >= 3 && p[1].toString() == KIdPurchase)
                params.append(p[2].toString());
        }
        return params;
    }

    // Opens the check or cancel page, types ACode and waits for the result box.
    QString CheckOrCancel(QToolButton* ATile, const QString& ACode)
    {
        // Expects to start where the tile can be pressed, with an empty field afterwards: the
        // button has to be disabled until a code is typed. The code is sent as key presses, so the
        // page reacts as it does to an operator.
        ATile->click();
        EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCheckCancel);
        EXPECT_FALSE(Window->btnCheckCancel->isEnabled());
        EXPECT_TRUE(Window->rectCheckCancel->isHidden());
        QTest::keyClicks(Window->edTicketCode, ACode);
        EXPECT_TRUE(Window->btnCheckCancel->isEnabled());
        Window->btnCheckCancel->click();
        EXPECT_TRUE(Idle());
        return Window->rectCheckCancel->isHidden() ? QStringLiteral("<no result>")
                                                   : Window->labCheckCancel->text();
    }
};

// Records every dialog with whether the busy indicator still turned when it showed.
class TDialogsWithIndicator
{
public:
    struct TShown
    {
        TDialogKind Kind;
        QString Text;
        // Read at the moment the dialog shows; asked later, the indicator would have stopped in
        // any case.
        bool Busy;
    };

    // Puts itself in place of the current dialog presenter, which gets no dialogs meanwhile.
    // Returning true answers questions with yes. The callback holds this object's address, so
    // copying is ruled out below.
    explicit TDialogsWithIndicator(QWidget* AIndicator)
    {
        FPrevious = SetDialogPresenter([this, AIndicator](TDialogKind AKind, const QString& AText) {
            FShown.append({AKind, AText, AIndicator->isVisible()});
            return true;
        });
    }
    // Gives the former presenter back. Nested objects therefore have to go in the reverse order of
    // their creation, as local variables do.
    ~TDialogsWithIndicator() { SetDialogPresenter(FPrevious); }
    TDialogsWithIndicator(const TDialogsWithIndicator&) = delete;
    TDialogsWithIndicator& operator=(const TDialogsWithIndicator&) = delete;

    // Returns what has been shown and empties the list in one step, so a loop sees just the
    // dialogs of its current case.
    QList<TShown> Take() { return std::exchange(FShown, {}); }

private:
    QList<TShown> FShown;
    TDialogPresenter FPrevious;
};

// The server goes away or restarts in the middle of the test; the next test
// gets a fresh one.
class ServerTrouble : public Tickets
{
protected:
    void TearDown() override
    {
        // The base teardown comes first and skips its server reset when the pointer is empty. A
        // server that was merely stopped and started again is kept.
        Tickets::TearDown();
        if (!Server)
            Server = std::make_unique<TRefServerProcess>();
    }
};

// Fixture with a printer that can be read back: jobs sent to the private CUPS end as PDFs, and the
// tests look for the ticket codes in their text. CUPS belongs to the suite, so its tests share
// one.
class PrintedTickets : public Tickets
{
protected:
    static void SetUpTestSuite() { StartCups({}); }
    // A private CUPS whose default printer is the queue of the first of AModelPpds, else its PDF queue.
    static void StartCups(const QStringList& AModelPpds)
    {
        // An exception is caught here so that the suite goes on to SetUp, which fails each test
        // with a plain message. Cups then stays empty.
        try {
            Cups = std::make_unique<TPrivateCups>(AModelPpds);
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        }
        Tickets::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        Tickets::TearDownTestSuite();
        // CUPS started before the program's suite setup and ends after its teardown, so the
        // program side does not lose its print server while it is still being cleaned up.
        Cups.reset();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test uses the empty
        // pointer.
        ASSERT_TRUE(Cups) << "CUPS is not running";
        Tickets::SetUp();
    }

    // Static, because the suite setup runs before there is a fixture object to hold it.
    static std::unique_ptr<TPrivateCups> Cups;
};

std::unique_ptr<TPrivateCups> PrintedTickets::Cups;

// The counter's default printer is a common office laser printer: unprintable margins, no
// custom page sizes, Letter paper unless asked for another.
class LaserPrintedTickets : public PrintedTickets
{
protected:
    // Hides the base's function of the same name; gtest calls the one found through the fixture.
    // The teardown of the base is inherited and ends this CUPS too.
    static void SetUpTestSuite() { StartCups({KPpdHpColorLaserJet}); }
};

class NoPrinter : public Tickets
{
protected:
    static void SetUpTestSuite()
    {
        // Nothing listens there: the program sees no printer at all.
        qputenv("CUPS_SERVER", "127.0.0.1:9");
        Tickets::SetUpTestSuite();
    }
};

} // namespace

TEST_F(Tickets, CatalogueFillsTheButtonsInTheServersOrderAndFollowsTheCount)
{
    LoggedIn();
    // Set before the page is opened, as the limit acts on the reply that fills the buttons.
    // SpeedButton2 belongs to label 0, so names and indexes are two apart.
    Configure(QStringLiteral("catalogue-limit=3"));
    OpenCatalogue();
    EXPECT_EQ(VisibleButtons(), QStringList({"SpeedButton2", "SpeedButton3", "SpeedButton4"}));
    EXPECT_EQ(Lines(0), QStringList({"30 Minuten", "1,50 €", "Kurz online"}));
    EXPECT_EQ(Lines(1), QStringList({"60 Minuten", "2,50 €", "Standard"}));
    EXPECT_EQ(Lines(2), QStringList({"120 Minuten", "3,59 €"})) << "a null remark is no remark";
    EXPECT_TRUE(CountBadge(*Window)->isHidden());
    // The tag carries the count a press would buy: 1 here and 3 once the slider stands at 3.
    EXPECT_EQ(GetTag(Window->lbTicket[1]), 1);
    EXPECT_TRUE(GetTagString(Window->lbTicket[1]).startsWith(QStringLiteral("1|2|2,50|60|")))
        << GetTagString(Window->lbTicket[1]).toStdString();

    // A later, full catalogue brings the five hidden buttons back.
    Configure(QStringLiteral("catalogue-limit=-1"));
    // The catalogue is fetched anew with each opening, so the way back and in again is enough to
    // bring all eight kinds.
    Window->btnBack->click();
    OpenCatalogue();
    EXPECT_EQ(VisibleButtons().size(), 8);
    EXPECT_EQ(Lines(7), QStringList({"1 Minute", "0,10 €", "Test"}));

    Window->tbCreateTicketCount->setValue(3);
    // Above one, the line shows single price and sum: 3 times 2,50 € is 7,50 €. With ten of the
    // 3,59 € kind it is 35,90 €, still exact to the cent.
    EXPECT_EQ(Lines(1), QStringList({"3 x 60 Minuten", "2,50 € / 7,50 €", "Standard"}));
    EXPECT_FALSE(CountBadge(*Window)->isHidden());
    EXPECT_EQ(CountBadgeText(*Window)->text(), QStringLiteral("3 mal"));
    EXPECT_EQ(GetTag(Window->lbTicket[1]), 3);
    Window->tbCreateTicketCount->setValue(10);
    EXPECT_EQ(Lines(2), QStringList({"10 x 120 Minuten", "3,59 € / 35,90 €"}));

    // Back at one, the multiplier, the sum and the badge are gone, and the text is the same as
    // before the slider moved.
    Window->tbCreateTicketCount->setValue(1);
    EXPECT_EQ(Lines(1), QStringList({"60 Minuten", "2,50 €", "Standard"}));
    EXPECT_TRUE(CountBadge(*Window)->isHidden());
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(Tickets, TicketTextsKeepEveryAmountWholeAtEveryWindowSize)
{
    LoggedIn();
    OpenCatalogue();
    // Ten tickets give the longest texts: two-digit counts, and single price and sum on one line.
    Window->tbCreateTicketCount->setValue(10);
    // Non-breaking spaces hold "10 x 60 Minuten" and each amount with its € together. The blanks
    // around the slash are ordinary ones, so that is where the price line may break.
    EXPECT_EQ(Window->lbTicket[1]->text().section(QStringLiteral("\r\n"), 0, 1),
              QStringLiteral("10\u00A0x\u00A060\u00A0Minuten\r\n2,50\u00A0€ / 25,00\u00A0€"));

    for (const QSize size : {QSize(1024, 768), QSize(1280, 800), QSize(1920, 1080), QSize(800, 1280)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        Window->resize(size);
        // Lets the event loop handle the resize before fonts and widths are read. Measured at
        // once, they would belong to the former size.
        QTest::qWait(50);
        for (TLabel* label : Window->lbTicket) {
            if (label->parentWidget()->isHidden())
                continue;
            // A line may wrap only at an ordinary blank; each piece between them fits the button.
            const QFontMetrics metrics(label->font());
            // "2,50 € / 25,00 €" falls into "2,50 €", "/" and "25,00 €". Each must fit by itself,
            // while the whole line may be wider than the label and wrap.
            for (const QString& line : label->text().split(QStringLiteral("\r\n")))
                for (const QString& piece : line.split(u' '))
                    EXPECT_LE(metrics.horizontalAdvance(piece), label->contentsRect().width())
                        << label->objectName().toStdString() << ": " << piece.toStdString();
        }
    }
}

TEST_F(Tickets, AnEmptyCatalogueIsReportedAndTheHomePageStays)
{
    LoggedIn();
    // Limit 0 gives a valid reply with no kinds in it, which is a different case from a call that
    // failed.
    Configure(QStringLiteral("catalogue-limit=0"));
    TicketTile(*Window)->click();
    ASSERT_TRUE(Idle());
    // Comparing the whole list also proves that there was just this one dialog.
    EXPECT_EQ(Dialogs->Texts(), QStringList{QStringLiteral("Keine Ticket-Auswahl vorhanden.")});
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
}

TEST_F(Tickets, APurchaseSendsKindCountAndLoginAndPreviewsTheCreatedTickets)
{
    LoggedIn(true);
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 1), 3);

    // Kind 2, count 3 and the login's id. The list has one entry: three tickets go out as one
    // request, not three.
    EXPECT_EQ(PurchaseParams(),
              QStringList{QStringLiteral("2|3|") + GetVar(QStringLiteral("SubUserLogindataId"))});
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    ASSERT_EQ(codes.size(), 3);
    // A set drops duplicates, so its size of 3 says the three codes differ.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 3);
    // Both sides point to the same prepared report. The preview shows what printing will use, not
    // a second preparation of it.
    EXPECT_EQ(Window->frxPreview->preparedReport(), Window->TicketBeleg->preparedReport());
    // Each block carries the kind's lower-case duration, one device and the single price.
    QStringList texts;
    for (const ReportObject& object : Window->TicketBeleg->preparedReport()->pages.at(0).objects)
        texts.append(object.text);
    EXPECT_EQ(texts.count(QStringLiteral("60 minuten")), 3);
    EXPECT_EQ(texts.count(QStringLiteral("1 Gerät")), 3);
    EXPECT_EQ(texts.count(QStringLiteral("2,50 €")), 3);

    // The server knows every previewed code.
    for (const QString& code : codes)
        EXPECT_TRUE(CheckOrCancel(CheckTile(*Window), code).startsWith(QStringLiteral("Erstellt: ")))
            << code.toStdString();
}

TEST_F(Tickets, AnEmptyPriceReadsZeroEuroOnEverySystem)
{
    LoggedIn();
    // The first kind has an empty text as its price and the second a null. Both have to come out
    // as 0,00 €, whatever the system's number settings.
    ReplyWith(KIdCatalogue,
              QStringLiteral(R"([{"ticketart_id": 1, "preis": "", "minuten": 30, "bemerkung": null},
                                               {"ticketart_id": 2, "preis": null, "minuten": 60, "bemerkung": null}])"));
    OpenCatalogue();
    EXPECT_EQ(Lines(0), QStringList({"30 Minuten", "0,00 €"}));
    EXPECT_EQ(Lines(1), QStringList({"60 Minuten", "0,00 €"}));
}

TEST_F(Tickets, MembersBesideTheCodeInAPurchaseReplyShiftNothingOnTheTicket)
{
    LoggedIn(true);
    OpenCatalogue();
    // The id stands before the code in each object, so reading the first member would put 17 on
    // the ticket. The code must be found by its name.
    ReplyWith(KIdPurchase,
              QStringLiteral(R"([{"id": 17, "ticketcode": "ab1234", "angelegt": "2026-12-14 10:00:00"},
                                              {"id": 18, "ticketcode": "cd5678", "angelegt": "2026-12-14 10:00:00"}])"));
    EXPECT_EQ(Buy(TicketButton(*Window, 1), 2), QStringList({"ab1234", "cd5678"}));
    QStringList texts;
    for (const ReportObject& object : Window->TicketBeleg->preparedReport()->pages.at(0).objects)
        texts.append(object.text);
    // The reply holds no duration, device count or price; these come from the kind on the button
    // pressed and must still meet the right tickets.
    EXPECT_EQ(texts.count(QStringLiteral("60 minuten")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("1 Gerät")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("2,50 €")), 2);
}

TEST_F(Tickets, PressesWhileTheirRequestRunsSendNothingMore)
{
    LoggedIn(true);
    OpenCatalogue();
    // Holds each reply back for 1500 ms, so the presses 50 ms later certainly find the request
    // still running.
    Configure(QStringLiteral("fault-delay=1500&fault-scope=GetMethod"));
    const qsizetype logStart = stLog->Count();

    // A double tap, then a tap on another kind, while the purchase runs.
    TicketButton(*Window, 1)->click();
    QTest::qWait(50);
    TicketButton(*Window, 1)->click();
    TicketButton(*Window, 0)->click();
    ASSERT_TRUE(Idle());
    const QString login = GetVar(QStringLiteral("SubUserLogindataId"));
    // One entry proves that neither the second tap nor the tap on the other kind reached the
    // server.
    EXPECT_EQ(PurchaseParams(), QStringList{QStringLiteral("2|1|") + login});
    EXPECT_EQ(PreparedCodes().size(), 1);
    EXPECT_EQ(LogLines(logStart, QStringLiteral("SpeedButton2Click:Ignored")), 1);

    // Once the reply is handled, the next press buys again.
    Window->btnBack->click();
    // The delay is still in force, so this also shows that a slow reply frees the buttons once it
    // is handled. The list then holds the first purchase and this one.
    Buy(TicketButton(*Window, 0), 1);
    EXPECT_EQ(PurchaseParams(),
              QStringList({QStringLiteral("2|1|") + login, QStringLiteral("1|1|") + login}));

    // "Ticket prüfen" and "Ticket stornieren" alike: one request per press that is not ignored.
    for (QToolButton* tile : {CheckTile(*Window), CancelTile(*Window)}) {
        Window->btnBack->click();
        Window->btnBack->click();
        tile->click();
        QTest::keyClicks(Window->edTicketCode, QStringLiteral("qq1111"));
        Window->btnCheckCancel->click();
        QTest::qWait(50);
        Window->btnCheckCancel->click();
        ASSERT_TRUE(Idle());
        // Both pages send the same code and the requests are not cleared in between, so the
        // expected count grows from 1 after the check to 2 after the cancel.
        EXPECT_EQ(Server->CountRequests(QStringLiteral("qq1111")), tile == CheckTile(*Window) ? 1 : 2);
    }
    // One ignored press per page, two together since logStart.
    EXPECT_EQ(LogLines(logStart, QStringLiteral("btnCheckCancelClick:Ignored")), 2);
}

TEST_F(Tickets, APurchaseReplyWithoutReadableTicketsShowsWhatTheServerSaid)
{
    LoggedIn(false);
    OpenCatalogue();
    // Two replies that hold no tickets for different reasons: the first is JSON cut off in the
    // middle, the second is well-formed but an object where a list is expected.
    const struct
    {
        QString fault;
        QString reply;
    } cases[] = {
        {QStringLiteral("fault-malformed=result"), QStringLiteral(R"([{"malformed": )")},
        {QStringLiteral("fault-result=") +
             QString::fromLatin1(QUrl::toPercentEncoding(R"({"ticketcode": "ab1234"})")),
         QStringLiteral(R"({"ticketcode": "ab1234"})")},
    };
    for (const auto& c : cases) {
        // Clears the fault of the case before, so that the two do not add up.
        Configure(QStringLiteral("fault-clear&fault-scope=%1&%2").arg(KIdPurchase, c.fault));
        // Dialogs pile up over both cases; mid(shownBefore) looks at those of the current case.
        const qsizetype shownBefore = Dialogs->Texts().size();
        TicketButton(*Window, 0)->click();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(
            Dialogs->Texts().mid(shownBefore),
            QStringList{QStringLiteral("Die Antwort des Servers auf den Ticketkauf enthält keine lesbaren "
                                       "Tickets. Antwort des Servers: ") +
                        c.reply + QStringLiteral("\r\nVerkauf: 1 × 30 Minuten")});
        // The preview is off in this test, yet nothing may be printed or shown: the operator stays
        // on the ticket buttons.
        EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
    }
}

TEST_F(Tickets, AMissingTemplateFileIsNamedAndTheSaleShownThroughTheStandardOne)
{
    // The setting names a file that this test does not write, so the program meets a template that
    // does not exist.
    LoggedIn(false, [] { SetIni(QStringLiteral("report.template.user"), QStringLiteral("report01.fr3")); });
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 1), 2);

    EXPECT_EQ(codes.size(), 2);
    // The preview opens although the setting turns it off. The operator sees what the standard
    // template made before anything goes on paper.
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    ASSERT_EQ(Dialogs->Texts().size(), 1);
    EXPECT_EQ(
        Dialogs->Texts().at(0),
        QStringLiteral("Die Druckvorlage „report01.fr3“ kann die Tickets nicht drucken: die Datei %1 fehlt. "
                       "Die Tickets werden mit der Standardvorlage angezeigt.")
            .arg(QDir::toNativeSeparators(FProgramDir.filePath(QStringLiteral("report01.fr3")))));
}

TEST_F(Tickets, CheckAndCancelShowTheServersAnswer)
{
    const QString code = BuyOneAndGoHome();
    ASSERT_FALSE(code.isEmpty());

    const QString fresh = CheckOrCancel(CheckTile(*Window), code);
    EXPECT_TRUE(fresh.startsWith(QStringLiteral("Erstellt: 20"))) << fresh.toStdString();
    // A fresh ticket has the one line with its creation. After the cancel the same check gives two
    // lines, the second being "Storniert".
    EXPECT_EQ(fresh.split(QStringLiteral("\r\n")).size(), 1) << fresh.toStdString();
    // CheckOrCancel begins by pressing a home tile, so each round goes back first.
    Window->btnBack->click();

    const QString cancelled = CheckOrCancel(CancelTile(*Window), code);
    EXPECT_TRUE(cancelled.startsWith(QStringLiteral("Storniert: 20"))) << cancelled.toStdString();
    EXPECT_EQ(Window->labCheckCancelButton->text(), QStringLiteral("Ticket stornieren"));
    Window->btnBack->click();

    const QStringList lines = CheckOrCancel(CheckTile(*Window), code).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Erstellt: 20")));
    EXPECT_EQ(lines[1], QStringLiteral("Storniert"));
    EXPECT_EQ(Window->labCheckCancelButton->text(), QStringLiteral("Ticket prüfen"));

    // Typing again hides the result; the code goes out trimmed and cut to six characters.
    Window->edTicketCode->setText(QStringLiteral(" zq9876543 "));
    // The box must go as soon as the text changes, or the answer to the former code would stand
    // beside the new one.
    EXPECT_TRUE(Window->rectCheckCancel->isHidden());
    // Empties the server's record so that the counts below belong to the next press alone.
    Server->ClearRequests();
    Window->btnCheckCancel->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Window->labCheckCancel->text(), QStringLiteral("Ticket nicht gefunden."));
    // " zq9876543 " is trimmed to zq9876543 and cut to zq9876. Finding no zq98765 in the requests
    // proves that the seventh character was not sent.
    EXPECT_EQ(Server->CountRequests(QStringLiteral("zq9876")), 1);
    EXPECT_EQ(Server->CountRequests(QStringLiteral("zq98765")), 0);
    Window->btnBack->click();

    EXPECT_EQ(CheckOrCancel(CancelTile(*Window), QStringLiteral("nope00")),
              QStringLiteral("Ticket nicht gefunden."));

    // Blanks alone enable the button.
    Window->edTicketCode->setText(QStringLiteral("  "));
    // The button follows whether the field holds text, not whether the trimmed text does.
    EXPECT_TRUE(Window->btnCheckCancel->isEnabled());
    Window->edTicketCode->clear();
    EXPECT_FALSE(Window->btnCheckCancel->isEnabled());
    // Only the two cancels asked something.
    EXPECT_EQ(Dialogs->Texts(), (QStringList{QStringLiteral("Ticket %1 stornieren?").arg(code),
                                             QStringLiteral("Ticket nope00 stornieren?")}));
}

TEST_F(Tickets, TheCancelPageLooksItsOwnAsksFirstAndKeepsItsPlaces)
{
    const QString code = BuyOneAndGoHome();
    ASSERT_FALSE(code.isEmpty());

    CheckTile(*Window)->click();
    EXPECT_EQ(Window->labCheckCancelTitle->text(), QStringLiteral("Ticket Check"));
    // Takes the colour from the painted button, 14 pixels from its left edge at half height, so
    // the check covers what is drawn and not just a property.
    const auto colour = [this] {
        return Window->btnCheckCancel->grab().toImage().pixelColor(14, Window->btnCheckCancel->height() / 2);
    };
    const QColor checkColour = colour();
    Window->btnBack->click();
    CancelTile(*Window)->click();
    EXPECT_EQ(Window->labCheckCancelTitle->text(), QStringLiteral("Storno"));
    EXPECT_EQ(Window->btnCheckCancel->property("mode").toString(), QStringLiteral("storno"));
    // Typed with a leading blank; the question below names the code without it.
    QTest::keyClicks(Window->edTicketCode, QLatin1Char(' ') + code);
    // Taken before there is a result, to compare with the places after the result box has
    // appeared.
    const QRect field = Window->edTicketCode->geometry();
    const QRect button = Window->btnCheckCancel->geometry();

    // "Nein" sends nothing; Enter in the field asks like the button.
    Server->ClearRequests();
    // Sets the recorder's answer before the key press, since the question is asked and answered
    // while the press is handled.
    Dialogs->Answer(false);
    QTest::keyClick(Window->edTicketCode, Qt::Key_Return);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Question);
    EXPECT_EQ(Dialogs->Shown()[0].Text, QStringLiteral("Ticket %1 stornieren?").arg(code));
    // a68858c6 begins the id of the cancel operation, so this counts cancels whatever code they
    // carry.
    EXPECT_EQ(Server->CountRequests(QStringLiteral("a68858c6")), 0);
    EXPECT_TRUE(Window->rectCheckCancel->isHidden());

    Dialogs->Answer(true);
    // Key_Enter is the key of the number pad, Key_Return that of the main block. Both have to work
    // in the field.
    QTest::keyClick(Window->edTicketCode, Qt::Key_Enter);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Server->CountRequests(QStringLiteral("a68858c6")), 1);
    EXPECT_TRUE(Window->labCheckCancel->text().startsWith(QStringLiteral("Storniert: 20")));
    // The result appears in the room kept for it: nothing the operator aims at moves.
    EXPECT_EQ(Window->edTicketCode->geometry(), field);
    EXPECT_EQ(Window->btnCheckCancel->geometry(), button);
    EXPECT_GT(colour().red(), checkColour.red() + 60) << "the cancel button is red";

    // Escape goes back, and on the home page closes the menu.
    Window->activateWindow();
    // Handling tied to the active window, as Qt shortcuts are, would miss a key sent too early, so
    // the test waits until the window is active.
    ASSERT_TRUE(WaitFor([this] { return Window->isActiveWindow(); }));
    QTest::keyClick(Window->edTicketCode, Qt::Key_Escape);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
    Window->MultiView1->showMaster();
    ASSERT_TRUE(Window->MultiView1->isShowed());
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_FALSE(Window->MultiView1->isShowed());
    // Still the two cancel questions: leaving the page and closing the menu ask nothing.
    EXPECT_EQ(Dialogs->Shown().size(), 2);
}

TEST_F(Tickets, RollTicketsShowOnePageEachAndSaveAsAPdfWhoseCodesScan)
{
    const QString portal = QStringLiteral("http://login.example/?code=");
    // The roll template and the address before the code are settings, so they are written before
    // the window starts.
    LoggedIn(true, [&] {
        SetIni(QStringLiteral("report.template.builtin"), QStringLiteral("rollfr3"));
        SetIni(QStringLiteral("report.qr.text"), portal);
    });
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 0), 2);
    ASSERT_EQ(codes.size(), 2);
    ASSERT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    const auto prepared = Window->TicketBeleg->preparedReport();
    // One page per ticket, unlike the standard template, which puts several on a page.
    ASSERT_EQ(prepared->pages.size(), 2u);
    EXPECT_EQ(prepared->page.width, 80);
    const ReportObject* hotspot = nullptr;
    for (const ReportObject& object : prepared->pages[0].objects)
        if (object.name == u"Hotspot")
            hotspot = &object;
    ASSERT_TRUE(hotspot);
    EXPECT_EQ(hotspot->text, GetVar(QStringLiteral("HotspotName")));
    // Needed beside the comparison above, which would also hold if both texts were empty.
    EXPECT_FALSE(hotspot->text.isEmpty());

    Window->btnSavePdf->click();
    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown().at(0).Kind, TDialogKind::Information);
    const QStringList saved =
        QDir(FDocumentsDir.path()).entryList({QStringLiteral("Tickets-*.pdf")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The name carries date and time down to the second, joined by hyphens and an underscore.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Tickets-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.pdf$)"))
                    .match(saved[0])
                    .hasMatch())
        << saved[0].toStdString();
    const QString pdf = QDir(FDocumentsDir.path()).filePath(saved[0]);
    EXPECT_EQ(Dialogs->Texts().at(0),
              QStringLiteral("Die Tickets sind gespeichert in\n") + QDir::toNativeSeparators(pdf));
    // Saving is no printing: the tickets stay in the preview, to print or to save again.
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    // The second press follows at once, quite possibly within the same second. Two files
    // afterwards mean that the first was not overwritten.
    Window->btnSavePdf->click();
    EXPECT_EQ(QDir(FDocumentsDir.path()).entryList({QStringLiteral("Tickets-*.pdf")}, QDir::Files).size(), 2);

    const QString text = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QTemporaryDir pages;
    const QStringList pngs = pdfToPngs(pdf, 203, pages.path());
    ASSERT_EQ(pngs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(text.contains(codes[i])) << codes[i].toStdString();
        // Reads the code back from the rendered page: it must scan as the address followed by this
        // ticket's code, on the page where that ticket stands.
        EXPECT_EQ(scanQrCodes(pngs[i]), QStringList{portal + codes[i]});
    }
}

TEST_F(Tickets, APdfThatCannotBeSavedIsToldAndTheTicketsStayInThePreview)
{
    LoggedIn(true);
    OpenCatalogue();
    ASSERT_EQ(Buy(TicketButton(*Window, 0), 1).size(), 1);
    // A file where the documents folder should be: nothing can be saved in it.
    const QString documents = FDocumentsDir.path();
    // The folder has to be gone before a file can take its name.
    ASSERT_TRUE(QDir(documents).removeRecursively());
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Window->btnSavePdf->click();
    // The folder is put back right after the press and before the checks, because a failing ASSERT
    // would leave the test with the blocking file still in place.
    QFile::remove(documents);
    QDir().mkpath(documents);
    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown().at(0).Kind, TDialogKind::Error);
    EXPECT_TRUE(Dialogs->Texts().at(0).startsWith(
        QStringLiteral("Die Tickets konnten nicht als PDF gespeichert werden: ") +
        QDir::toNativeSeparators(documents)))
        << Dialogs->Texts().at(0).toStdString();
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    // The preview still holds the very report that was prepared, so the operator can print it or
    // save it again.
    EXPECT_EQ(Window->frxPreview->preparedReport(), Window->TicketBeleg->preparedReport());
}

TEST_F(PrintedTickets, PrintingFromThePreviewGivesOneJobWithTheCodesAndReturnsToTheButtons)
{
    LoggedIn(true);
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 1), 3);
    ASSERT_EQ(codes.size(), 3);
    // With the preview on, buying alone must not print.
    EXPECT_TRUE(Cups->Pdfs().isEmpty()) << "printed before Drucken";

    PrintButton(*Window)->click();
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
    EXPECT_EQ(Window->tbCreateTicketCount->value(), 1) << "the next customer starts with one ticket";
    // The button texts follow the slider back to one: "60 Minuten" without the multiplier.
    EXPECT_EQ(Lines(1).value(0), QStringLiteral("60 Minuten"));
    const QString text = Cups->WaitForOnePdf();
    for (const QString& code : codes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString() << " not in\n" << text.toStdString();
    // Three tickets fit on one sheet of the standard template.
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
    // A second job could arrive later than the first. Waiting two seconds before counting gives it
    // the chance to show up.
    QTest::qWait(2000);
    EXPECT_EQ(Cups->Pdfs().size(), 1);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

// The operator went back to the home tiles while the purchase waited: the tickets are printed and
// the sale is told over the page that is open, with its kind and count.
TEST_F(PrintedTickets, APurchasePrintedAfterTheOperatorLeftIsToldWhereTheOperatorIs)
{
    LoggedIn(false);
    OpenCatalogue();
    // The reply is held back for a second, so the press on the back button falls between request
    // and reply.
    Configure(QStringLiteral("fault-clear&fault-scope=%1&fault-delay=1000").arg(KIdPurchase));
    Window->tbCreateTicketCount->setValue(2);
    TicketButton(*Window, 1)->click();
    // No wait before this press; the purchase has to be still under way when the page is left.
    Window->btnBack->click();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Dialogs->Shown().size(), 1) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Information);
    EXPECT_EQ(Dialogs->Texts()[0], QStringLiteral("2 × 60 Minuten verkauft und gedruckt"));
    // The sale does not pull the operator back to the ticket buttons.
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
    // The duration stands once on each ticket, so two hits mean two printed tickets.
    EXPECT_EQ(Cups->WaitForOnePdf().count(QStringLiteral("60 minuten")), 2);
}

TEST_F(PrintedTickets, WithoutPreviewThePurchaseIsPrintedAtOnceAndThePageStays)
{
    LoggedIn(false);
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 0), 2);
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
    // The slider returns to one after direct printing as it does after printing from the preview.
    EXPECT_EQ(Window->tbCreateTicketCount->value(), 1);
    const QString text = Cups->WaitForOnePdf();
    for (const QString& code : codes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString() << " not in\n" << text.toStdString();
    // On the page where the sale was made it is not announced; compare the test above, where the
    // operator had left.
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

// A shift: two purchases, a reprint of one ticket, "Abmelden". The report counts what this login
// sold and reprinted, and goes on paper like the tickets.
TEST_F(PrintedTickets, AShiftOfTwoPurchasesAndAReprintEndsInItsReportOnPaper)
{
    LoggedIn(false);
    OpenCatalogue();
    const QStringList thirty = Buy(TicketButton(*Window, 0), 2); // 30 minutes at 1,50 €
    const QStringList sixty = Buy(TicketButton(*Window, 1), 1);  // 60 minutes at 2,50 €
    ASSERT_EQ(thirty.size() + sixty.size(), 3);
    // Waiting for both purchases keeps the order of the documents clear: the third one must then
    // be the reprint.
    ASSERT_EQ(Cups->WaitForDocuments(2).size(), 2);

    // One press is enough, since without the preview the page stayed on the ticket buttons.
    Window->btnBack->click();
    ASSERT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiTicketMenu; }));
    Window->ListBoxItemSalesClick();
    Window->fraSales->grdSales->selectRow(0); // the 60 minutes ticket, the newest
    Window->fraSales->btnSalesReprint->click();
    const QStringList afterReprint = Cups->WaitForDocuments(3);
    ASSERT_EQ(afterReprint.size(), 3);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {afterReprint.last(), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(10000));
    const QString reprinted = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(reprinted.contains(sixty.value(0)) && reprinted.contains(QStringLiteral("Nachdruck")))
        << reprinted.toStdString();

    // A purchase whose reply never came, as the journal keeps it.
    TSale unknown;
    // The present time puts this entry inside the running shift, so the report has to deal with
    // it. It has no code, as no reply named one.
    unknown.Sold = TSalesJournal::Now();
    unknown.KindKey = QStringLiteral("2");
    unknown.Minutes = 60;
    unknown.Price = 25000;
    unknown.Outcome = TSaleOutcome::Unknown;
    unknown.Tickets = 4;
    QList<TSale> unknowns{unknown};
    TSalesJournal(*GetConn()).Write(unknowns);

    Window->btnBack->click();
    ASSERT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiTicketMenu; }));
    // The menu is opened first, then its entry for logging off is pressed; the shift report comes
    // before the login frame.
    Window->MultiView1->showMaster();
    LogOffMenuEntry(*Window)->click();
    ASSERT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiShift; }));

    // A reference into the page, not a copy. It is used again for the name of the PDF, so this has
    // to happen before "Fertig" leaves the page.
    const TShiftReport& shift = Window->fraShift->ShiftReport();
    EXPECT_EQ(shift.Shift.User, KDemoUser);
    ASSERT_EQ(shift.Sales.Kinds.size(), 2);
    EXPECT_EQ(shift.Sales.Kinds[0].Kind, QStringLiteral("30 Minuten"));
    EXPECT_EQ(shift.Sales.Kinds[0].Count, 2);
    // Two tickets of 15000 each.
    EXPECT_EQ(shift.Sales.Kinds[0].Amount, 30000);
    EXPECT_EQ(shift.Sales.Kinds[1].Kind, QStringLiteral("60 Minuten"));
    EXPECT_EQ(shift.Sales.Kinds[1].Count, 1);
    EXPECT_EQ(shift.Sales.Kinds[1].Amount, 25000);
    EXPECT_EQ(shift.Sales.Total.Count, 3);
    // 30000 + 25000. The unknown purchase with its 25000 is not part of the total, and the reprint
    // adds no sale: both are counted in fields of their own.
    EXPECT_EQ(shift.Sales.Total.Amount, 55000);
    EXPECT_EQ(shift.Reprints, 1);
    EXPECT_EQ(shift.Sales.Unknown, 1);
    EXPECT_EQ(shift.Sales.UnknownTickets, 4);
    // The page shows the report as it prints.
    const auto prepared = Window->fraShift->frxShiftPreview->preparedReport();
    ASSERT_TRUE(prepared && !prepared->pages.empty());
    // Name of the object and the text it must show. Kinds, counts and amounts are three memos with
    // one line per kind, so the first lines belong together: 30 Minuten, 2 Tickets, 3,00 €.
    const std::pair<const char*, const char*> shown[] = {
        {"Bediener", "demo@zelvo.example"},     {"Arten", "30 Minuten\n60 Minuten"},
        {"Anzahlen", "2 Tickets\n1 Ticket"},    {"Betraege", "3,00 €\n2,50 €"},
        {"GesamtAnzahl", "3 Tickets"},          {"GesamtBetrag", "5,50 €"},
        {"Unbekannt", "1 Verkauf (4 Tickets)"}, {"Nachdrucke", "1 Ticket"}};
    for (const auto& [name, text] : shown) {
        const auto& objects = prepared->pages[0].objects;
        const auto object = std::find_if(objects.begin(), objects.end(), [&](const ReportObject& AObject) {
            return AObject.name == QLatin1String(name);
        });
        // Fatal, because the next line reads through the iterator, which is not allowed for end().
        ASSERT_NE(object, objects.end()) << name;
        EXPECT_EQ(object->text, QString::fromUtf8(text)) << name;
    }

    Window->fraShift->btnShiftPrint->click();
    const QStringList documents = Cups->WaitForDocuments(4);
    // Two purchases and the reprint came before, so the report is the fourth document and the last
    // in the list.
    ASSERT_EQ(documents.size(), 4) << Dialogs->Texts().join(u'\n').toStdString();
    pdftotext.start(QStringLiteral("pdftotext"), {documents.last(), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(10000));
    const QString report = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* text : {"Schichtbericht", "demo@zelvo.example", "3 Tickets", "5,50 €", "Nachdrucke"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(text))) << text << " not in\n" << report.toStdString();
    // Checked before the PDF is saved, as saving shows a dialog of its own and the count below
    // expects exactly that one.
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();

    // "Als PDF speichern" puts the same report into the documents folder.
    Window->fraShift->btnShiftPdf->click();
    // Asks the program's own function for the file name, so the test does not repeat how that name
    // is built.
    const QString pdf = ShiftExportFile(shift.Shift, QStringLiteral(".pdf"));
    EXPECT_TRUE(pdf.startsWith(FDocumentsDir.path())) << pdf.toStdString();
    ASSERT_EQ(Dialogs->Texts().size(), 1);
    EXPECT_EQ(Dialogs->Texts()[0], QStringLiteral("Der Schichtbericht ist gespeichert in\n") + pdf);
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(QStringLiteral("5,50 €")));

    Window->fraShift->btnShiftDone->click();
    ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
}

TEST_F(PrintedTickets, ASaleThroughATemplateWithAnUnknownFieldNamesItAndPrintsThroughTheStandardOne)
{
    // The data set TicketDaten calls its field "Ticketcode"; "Code" is a name it does not have.
    const QString broken = QStringLiteral("[TicketDaten.\"Code\"]");
    LoggedIn(false, [&] { OperatorTemplate(broken); });
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 1), 2);

    ASSERT_EQ(Dialogs->Texts().size(), 1);
    EXPECT_EQ(
        Dialogs->Texts().at(0),
        QStringLiteral("Die Druckvorlage „report01.fr3“ kann die Tickets nicht drucken: die Datenquelle "
                       "„TicketDaten“ hat kein Feld „Code“ (Objekt „frxDBDataset1_id“). Die Tickets werden "
                       "mit der Standardvorlage angezeigt."));
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    ASSERT_EQ(codes.size(), 2);
    // Direct printing is switched on, yet the fallback waits for "Drucken", as the tickets look
    // different from what the operator set up.
    EXPECT_TRUE(Cups->Pdfs().isEmpty()) << "printed without the operator seeing the tickets";

    PrintButton(*Window)->click();
    const QString text = Cups->WaitForOnePdf();
    for (const QString& code : codes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString() << " not in\n" << text.toStdString();
    // The operator's template stays in use; the next sale names it again.
    EXPECT_EQ(Window->TicketBeleg->reportTemplate().findObject(QStringLiteral("frxDBDataset1_id"))->text,
              broken);
    // Printing from the preview repeats no complaint: the one dialog is that of the sale.
    EXPECT_EQ(Dialogs->Texts().size(), 1);
}

TEST_F(LaserPrintedTickets, DirectPrintingOnALaserPrinterSpoolsTheBoughtCodes)
{
    LoggedIn(false);
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 1), 3);
    ASSERT_EQ(codes.size(), 3);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
    // The text is read from the spooled document, so the codes are checked as they reached the
    // queue of this printer, not as the report held them.
    const QString text = Cups->WaitForOnePdf();
    for (const QString& code : codes)
        EXPECT_TRUE(text.contains(code)) << code.toStdString() << " not in\n" << text.toStdString();
}

TEST_F(NoPrinter, ASaleThatCannotBePrintedIsToldAndKeptInThePreview)
{
    LoggedIn(false);
    OpenCatalogue();
    const QStringList codes = Buy(TicketButton(*Window, 1), 3);

    // One dialog for the whole sale of three tickets, not one per ticket.
    ASSERT_EQ(Dialogs->Texts().size(), 1);
    EXPECT_EQ(Dialogs->Shown().at(0).Kind, TDialogKind::Error);
    EXPECT_TRUE(
        Dialogs->Texts().at(0).startsWith(QStringLiteral("Die Tickets konnten nicht gedruckt werden.")))
        << Dialogs->Texts().at(0).toStdString();
    EXPECT_TRUE(Dialogs->Texts().at(0).contains(QStringLiteral("kein Standarddrucker")));
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    EXPECT_EQ(codes.size(), 3);
    // The bought tickets are not lost with the failed print: the preview opens in spite of the
    // setting and holds the report that should have gone on paper.
    EXPECT_EQ(Window->frxPreview->preparedReport(), Window->TicketBeleg->preparedReport());
    EXPECT_EQ(Window->tbCreateTicketCount->value(), 3) << "nothing printed, nothing sold yet";

    // "Drucken" fails the same way and keeps the tickets in view.
    PrintButton(*Window)->click();
    // The failure is told again with each attempt, making two dialogs by now.
    EXPECT_EQ(Dialogs->Texts().size(), 2);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
}

TEST_F(ServerTrouble, WithTheServerGoneEachCallIsToldOnceAndNoAnswerIsMadeUp)
{
    LoggedIn();
    OpenCatalogue();
    Window->btnBack->click();
    // Installed after the login and before the server goes, so it records the failures and nothing
    // from the steps before.
    TDialogsWithIndicator dialogs(Window->AniInd);
    // Ends the server process; the calls that follow find nobody at the address. The teardown of
    // this fixture starts a new one.
    Server.reset();

    const QString unknown = QStringLiteral("Ergebnis unbekannt.");
    // AnswerPage tells the two pages that have a result box from the catalogue, which has no page
    // of its own to show when the call fails.
    const struct
    {
        const char* What;
        QToolButton* Tile;
        bool AnswerPage;
    } cases[] = {
        {"catalogue", TicketTile(*Window), false},
        {"check", CheckTile(*Window), true},
        {"cancel", CancelTile(*Window), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.AnswerPage) {
            Window->btnBack->click();
            c.Tile->click();
            QTest::keyClicks(Window->edTicketCode, QStringLiteral("ABC123"));
            Window->btnCheckCancel->click();
        } else {
            c.Tile->click();
        }
        ASSERT_TRUE(Idle());

        QList<TDialogsWithIndicator::TShown> errors;
        // The cancel asks its question first and gets yes from the recorder. That question is no
        // error and is left out of the count.
        for (const auto& shown : dialogs.Take())
            if (shown.Kind != TDialogKind::Question)
                errors.append(shown);
        ASSERT_EQ(errors.size(), 1);
        const QStringList lines = errors[0].Text.split(QStringLiteral("\r\n"));
        EXPECT_EQ(errors[0].Kind, TDialogKind::Error);
        EXPECT_EQ(lines.value(0), QStringLiteral("Keine Verbindung zum Server."));
        // The second line names the command that failed, so the dialog can be matched with the
        // program's log.
        EXPECT_TRUE(
            lines.value(1).startsWith(QStringLiteral("ExecuteCommand:Command=TServerMethods1.GetMethod;")))
            << errors[0].Text.toStdString();
        EXPECT_FALSE(errors[0].Busy) << "the busy indicator turns behind the dialog";
        if (c.AnswerPage) {
            // The box may not say that a ticket was not found or was cancelled: without a reply
            // neither is known.
            EXPECT_TRUE(Window->labCheckCancel->text().startsWith(unknown))
                << Window->labCheckCancel->text().toStdString();
            EXPECT_FALSE(Window->rectCheckCancel->isHidden());
        } else {
            // Without a catalogue there is nothing to put on the buttons, so the home page stays.
            EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
        }
    }
}

// A purchase whose reply never came claims neither a sale nor none: one dialog says the result
// is not known, no preview, the page stays.
TEST_F(ServerTrouble, APurchaseWithoutAReplyIsToldAsUnknown)
{
    LoggedIn();
    OpenCatalogue();
    TDialogsWithIndicator dialogs(Window->AniInd);
    Server.reset();

    // Buy reads the codes from the prepared report, so an empty list means that no tickets were
    // made up for the lost reply.
    EXPECT_TRUE(Buy(TicketButton(*Window, 0), 1).isEmpty());
    const auto shown = dialogs.Take();
    ASSERT_EQ(shown.size(), 1);
    const QStringList lines = shown[0].Text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("Keine Verbindung zum Server."));
    EXPECT_EQ(lines.last(),
              QStringLiteral("Ob die Tickets auf dem Server verkauft wurden, ist nicht bekannt."));
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
}

TEST_F(ServerTrouble, AServerThatForgotTheSessionsIsToldAsARefusalAndALoginAnewRecovers)
{
    LoggedIn();
    Server->Stop();
    // The address is not set again afterwards, so the test counts on the server coming back at its
    // old port, with no memory of the sessions.
    Server->Start();

    // Returns the first line of the single dialog and puts a fresh recorder in place, so the next
    // call again expects exactly one. The old recorder is destroyed before the new one is made;
    // the two do not overlap.
    const auto refusal = [this] {
        EXPECT_EQ(Dialogs->Texts().size(), 1) << Dialogs->Texts().join(u'\n').toStdString();
        const QString text = Dialogs->Texts().value(0);
        Dialogs.reset();
        Dialogs = std::make_unique<TDialogRecorder>();
        return text.section(QStringLiteral("\r\n"), 0, 0);
    };
    const QString sent = QStringLiteral("Der Server hat die Anfrage abgelehnt. Bitte neu anmelden.");

    // The protocol session is gone first, then the program session: both refuse.
    EXPECT_EQ(CheckOrCancel(CheckTile(*Window), QStringLiteral("ABC123")).section(u'\r', 0, 0),
              QStringLiteral("Ergebnis unbekannt."));
    EXPECT_EQ(refusal(), sent);
    // The code is still in the field, so a second press sends it again and meets the other of the
    // two refusals.
    Window->btnCheckCancel->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(refusal(), sent);

    Window->btnBack->click();
    Window->MultiView1->showMaster();
    LogOffMenuEntry(*Window)->click();
    // The sessions' releases (refused here) come first, then the shift report.
    ASSERT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiShift; }));
    Window->fraShift->btnShiftDone->click();
    // Seen now and then under the sanitizers: no login frame after "Fertig". What the
    // frame and the pages were then says where it stopped.
    ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }))
        << "frame visible " << Frame()->isVisible() << " at y " << Frame()->y() << ", page "
        << Window->tcMain->currentIndex() << ", sliding " << Window->tcMain->isSliding() << "; "
        << Dialogs->Texts().join(u'\n').toStdString();
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }))
        << Dialogs->Texts().join(u'\n').toStdString();
    // "Nicht gefunden" is a real answer from the server and therefore proves that the new login
    // works; a refusal would read "Ergebnis unbekannt."
    EXPECT_EQ(CheckOrCancel(CheckTile(*Window), QStringLiteral("ABC123")),
              QStringLiteral("Ticket nicht gefunden."));
    // The recorder was renewed by the last refusal, so this covers logging off as well: the
    // refused releases of the old sessions bother nobody.
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

// A reply cut off inside its result claims nothing: no ticket page, no preview; a check or cancel
// says its result is unknown (a cancel may have happened all the same); the log names the failure.
// (The purchase did happen on the server: its result is not known here.)
TEST_F(Tickets, ACutOffResultClaimsNothing)
{
    LoggedIn(true);
    // fault-count=1 spoils a single reply. The call after it is answered normally, which lets the
    // test open the catalogue right after the failed attempt.
    const auto cutOff = [this](const char* AId) {
        Configure(QStringLiteral("fault-clear&fault-malformed=result&fault-count=1&fault-scope=") +
                  QLatin1String(AId));
    };
    // Counts the marks of error entries in the whole log. The number by itself says little, so
    // each step compares it with the one taken just before.
    const auto failures = [] { return stLog->GetText().count(QStringLiteral(" E ")); };
    // The worker thread logs the failure as it ends, which may be just after the page shows it.
    const auto oneMoreFailure = [&](int ABefore) {
        // The result of the wait is ignored; the comparison that follows decides. It wants exactly
        // one more entry, so a failure logged twice does not pass either.
        WaitFor([&] { return failures() > ABefore; });
        return failures() == ABefore + 1;
    };

    int before = failures();
    cutOff("e18d5367-3a50-4907-80a6-53da0a5e87d9");
    TicketTile(*Window)->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
    EXPECT_TRUE(oneMoreFailure(before));

    // The fault is used up, so the same tile now opens the page, and the purchase has buttons to
    // press.
    OpenCatalogue();
    // Taken again right before the next fault; the failed catalogue has already raised the number.
    before = failures();
    cutOff("8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0");
    EXPECT_TRUE(Buy(TicketButton(*Window, 0), 2).isEmpty());
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
    EXPECT_TRUE(oneMoreFailure(before));
    Window->btnBack->click();

    for (QToolButton* tile : {CheckTile(*Window), CancelTile(*Window)}) {
        SCOPED_TRACE(tile->objectName().toStdString());
        before = failures();
        // The ids of the check and the cancel operation, chosen by the tile, so the fault hits the
        // call this round makes.
        cutOff(tile == CheckTile(*Window) ? "fbe591ad-c394-4c0e-96c8-3abcea1740c3"
                                          : "a68858c6-6041-412a-8ac2-688647227147");
        EXPECT_TRUE(
            CheckOrCancel(tile, QStringLiteral("zz0000")).startsWith(QStringLiteral("Ergebnis unbekannt.")));
        EXPECT_TRUE(oneMoreFailure(before));
        // Back to the home tiles, where the next round presses its own.
        Window->btnBack->click();
    }
}
