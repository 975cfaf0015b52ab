// A sale happens once on a poor network: a relay between the program and the reference server
// loses or delays replies. A purchase is never sent twice, one whose reply is lost is journaled as
// of unknown outcome, and a catalogue that arrives meanwhile changes nothing of it.

#include "FaultRelay.h"
#include "HttpClient.h"
#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "OrvelClasses.h"
#include "SalesPage.h"
#include "SqliteRows.h"
#include "TAniIndicator.h"
#include "UserDataSet.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QUrl>

using namespace zelvo;
using namespace zelvo::test;

namespace {

const QString KIdCatalogue = QStringLiteral("e18d5367-3a50-4907-80a6-53da0a5e87d9");
const QString KIdPurchase = QStringLiteral("8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0");
const QString KUnknown = QStringLiteral("Ob die Tickets auf dem Server verkauft wurden, ist nicht bekannt.");

class SaleOnce : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        ASSERT_TRUE(Server);
        Relay = std::make_unique<TFaultRelay>(Server->Port());
    }

    void TearDown() override
    {
        Configure(QStringLiteral("fault-clear"));
        ProgramRun::TearDown();
        Relay.reset();
    }

    // Logged in through the relay, on the ticket page.
    void OnTicketPage()
    {
        StartUnits();
        SeedSettings([] { SetIni(QStringLiteral("report.preview"), true); });
        ShowWindow();
        PointAtServer(Relay->Port());
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
        LoginWith(KDemoUser, KDemoPassword);
        ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }))
            << Dialogs->Texts().join(u'\n').toStdString();
        TicketTile(*Window)->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket)
            << Dialogs->Texts().join(u'\n').toStdString();
        Server->ClearRequests();
    }

    bool Idle() const
    {
        return WaitFor([this] { return Window->AniInd->isHidden(); }, 30000);
    }

    void Configure(const QString& AQuery) const
    {
        HttpClient client;
        client.post(
            QStringLiteral("http://127.0.0.1:%1/_refserver/config?%2").arg(Server->Port()).arg(AQuery), {},
            "application/json");
    }

    // The journal in database.db, read by a connection of its own, oldest first:
    // "outcome|tickets|code|kind|minutes|price|hotspot|login".
    QStringList JournalRows() const
    {
        return SelectRows(DatabaseFile(), "select outcome, tickets, code, kind_key, minutes, price, "
                                          "hotspot_id, logindata_id from sales_journal order by id");
    }

    QString Login() const
    {
        return GetVar(QStringLiteral("HotspotId")) + u'|' + GetVar(QStringLiteral("SubUserLogindataId"));
    }

    std::unique_ptr<TFaultRelay> Relay;
};

// The server sold, the relay closed the kept-alive connection before the reply's first byte: the
// purchase reached the server once, one ticket is sold there, the journal keeps one row of
// unknown outcome for the sale, and the operator reads the one dialog.
TEST_F(SaleOnce, APurchaseWhoseReplyIsLostIsSentOnceAndJournaledAsUnknown)
{
    OnTicketPage();
    Relay->Arm(TFaultRelay::TFault::CloseBeforeReply, KIdPurchase.toLatin1());
    Window->tbCreateTicketCount->setValue(2);
    TicketButton(*Window, 1)->click();
    ASSERT_TRUE(Idle());
    // A resend would come within milliseconds; it must not come at all.
    QTest::qWait(300);

    EXPECT_EQ(Server->CountRequests(KIdPurchase), 1);
    EXPECT_EQ(Relay->Seen(KIdPurchase.toLatin1()), 1);
    ASSERT_EQ(Relay->Faulted().size(), 1);
    EXPECT_EQ(Relay->Faulted()[0].count("ticketcode"), 2) << Relay->Faulted()[0].toStdString();

    ASSERT_EQ(Dialogs->Texts().size(), 1) << Dialogs->Texts().join(u'\n').toStdString();
    const QStringList lines = Dialogs->Texts()[0].split(QStringLiteral("\r\n"));
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Error);
    EXPECT_EQ(lines.value(0), QStringLiteral("Keine Verbindung zum Server."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Verkauf: 2 × 60 Minuten"))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), KUnknown);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);

    // Kind 2 (60 minutes, 2,50 €), two tickets asked for, no code.
    EXPECT_EQ(JournalRows(), QStringList{QStringLiteral("unknown|2||2|60|25000|") + Login()});

    // The day's page shows the sale of unknown outcome apart from the sold tickets.
    Window->btnBack->click();
    Window->ListBoxItemSales->click();
    TfraSales* page = Window->fraSales;
    ASSERT_EQ(page->Model()->rowCount(), 1);
    EXPECT_EQ(page->Model()->index(0, TSalesModel::ColCode).data().toString(),
              QStringLiteral("Ergebnis unbekannt"));
    EXPECT_EQ(page->Model()->index(0, TSalesModel::ColKind).data().toString(),
              QStringLiteral("2 × 60 Minuten"));
    EXPECT_EQ(page->labSalesSums->text(),
              QStringLiteral("Gesamt – 0 Tickets: 0,00 €\n"
                             "Ergebnis unbekannt – 1 Verkauf (2 Tickets), beim Server prüfen"));
}

// The next purchase after a lost reply works as ever, and reads go on sharing their connection.
TEST_F(SaleOnce, AfterALostReplyTheNextPurchaseSellsAndIsJournaledAsSold)
{
    OnTicketPage();
    Relay->Arm(TFaultRelay::TFault::CloseBeforeReply, KIdPurchase.toLatin1());
    TicketButton(*Window, 0)->click();
    ASSERT_TRUE(Idle());
    TicketButton(*Window, 0)->click();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Server->CountRequests(KIdPurchase), 2);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    const QStringList rows = JournalRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("unknown|1||"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("sold|1|"))) << rows[1].toStdString();
    EXPECT_EQ(rows[1].section(u'|', 2, 2).size(), 6) << rows[1].toStdString();
}

// A catalogue that arrives while a purchase waits for its turn on the connection relabels the
// buttons, but the purchase is made, printed and journaled with the kind its button showed.
TEST_F(SaleOnce, ACatalogueArrivingDuringAPurchaseChangesNothingOfIt)
{
    OnTicketPage();
    Configure(QStringLiteral("fault-scope=%1&fault-result=%2")
                  .arg(KIdCatalogue,
                       QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(
                           R"([{"ticketart_id":1,"preis":"9,99","minuten":999,"bemerkung":null},)"
                           R"({"ticketart_id":2,"preis":"8,88","minuten":888,"bemerkung":null}])")))));
    Relay->Arm(TFaultRelay::TFault::Delay, KIdCatalogue.toLatin1(), 1, 1000);
    TicketTile(*Window)->click();
    ASSERT_TRUE(WaitFor([this] { return Relay->Holding() == 1; }));
    Window->tbCreateTicketCount->setValue(3);
    TicketButton(*Window, 1)->click();
    ASSERT_TRUE(Idle());

    // The new catalogue came first and is on the buttons now.
    EXPECT_TRUE(Window->lbTicket[1]->text().startsWith(QStringLiteral("3\u00A0x\u00A0888")))
        << Window->lbTicket[1]->text().toStdString();
    const QStringList rows = JournalRows();
    ASSERT_EQ(rows.size(), 3) << Dialogs->Texts().join(u'\n').toStdString();
    for (const QString& row : rows)
        EXPECT_EQ(row.section(u'|', 3), QStringLiteral("2|60|25000|") + Login()) << row.toStdString();
    UserDataSet& data = *Window->udsTicket;
    ASSERT_EQ(data.recordCount(), 3);
    data.setCurrentRecord(0);
    EXPECT_EQ(data.value(QStringLiteral("Dauer")).toString(), QStringLiteral("60 minuten"));
    EXPECT_EQ(data.value(QStringLiteral("Betrag")).toString(), QStringLiteral("2,50 €"));
}

} // namespace

namespace {

// "Beenden" while a purchase waits: the window says so and stays until the reply is handled; the
// sold tickets are in the journal when it has closed.
TEST_F(SaleOnce, ClosingDuringAPurchaseWaitsUntilItsTicketsAreJournaled)
{
    OnTicketPage();
    Relay->Arm(TFaultRelay::TFault::Delay, KIdPurchase.toLatin1(), 1, 1500);
    Window->tbCreateTicketCount->setValue(2);
    TicketButton(*Window, 0)->click();
    ASSERT_TRUE(WaitFor([this] { return Relay->Holding() == 1; }));

    Window->btnExit->click();
    EXPECT_TRUE(Window->isVisible());
    auto* wait = Window->findChild<QLabel*>(QStringLiteral("labSaleWait"));
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->text(), QStringLiteral("Ein Verkauf läuft noch. Bitte warten …"));
    EXPECT_EQ(wait->accessibleName(), wait->text());
    EXPECT_TRUE(Window->AniInd->isVisible());

    ASSERT_TRUE(WaitFor([this] { return !Window->isVisible(); }, 20000));
    const QStringList rows = JournalRows();
    ASSERT_EQ(rows.size(), 2);
    for (const QString& row : rows)
        EXPECT_TRUE(row.startsWith(QStringLiteral("sold|1|"))) << row.toStdString();
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

// A second "Beenden" while the server stays silent asks first; "Nein" keeps waiting, "Ja" ends at
// once with the purchase journaled as of unknown outcome, and the late failure tells nobody.
TEST_F(SaleOnce, ASecondCloseDuringASilentPurchaseAsksAndJournalsItAsUnknown)
{
    OnTicketPage();
    Relay->Arm(TFaultRelay::TFault::Silence, KIdPurchase.toLatin1());
    Window->tbCreateTicketCount->setValue(3);
    TicketButton(*Window, 0)->click();
    ASSERT_TRUE(WaitFor([this] { return Relay->Holding() == 1; }));

    const QString question =
        QStringLiteral("Trotzdem beenden? Das Ergebnis des laufenden Verkaufs ist dann unbekannt.");
    Window->close();
    Dialogs->Answer(false);
    Window->close();
    EXPECT_EQ(Dialogs->Texts(), QStringList{question});
    EXPECT_TRUE(Window->isVisible());

    Dialogs->Answer(true);
    Window->close();
    EXPECT_TRUE(WaitFor([this] { return !Window->isVisible(); }));
    EXPECT_EQ(Dialogs->Texts(), QStringList({question, question}));
    EXPECT_EQ(JournalRows(), QStringList{QStringLiteral("unknown|3||1|30|15000|") + Login()});
    // The stopped request ends without a word and without a second row.
    ASSERT_TRUE(Idle());
    QTest::qWait(200);
    EXPECT_EQ(Dialogs->Texts().size(), 2) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(JournalRows().size(), 1);
    EXPECT_EQ(Server->CountRequests(KIdPurchase), 1);
}

} // namespace

namespace {

// The operator left the ticket page while the purchase waited: its result is told over the page
// that is open, naming the sale, before the tickets show in the preview; a failure names it too.
TEST_F(SaleOnce, ALateResultIsToldWhereTheOperatorIs)
{
    OnTicketPage();
    Relay->Arm(TFaultRelay::TFault::Delay, KIdPurchase.toLatin1(), 1, 1000);
    Window->tbCreateTicketCount->setValue(3);
    TicketButton(*Window, 1)->click();
    Window->btnBack->click();
    CheckTile(*Window)->click();
    ASSERT_EQ(Window->tcMain->activeTab(), Window->tiCheckCancel);
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Dialogs->Shown().size(), 1) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Information);
    EXPECT_EQ(Dialogs->Texts()[0],
              QStringLiteral("3 × 60 Minuten verkauft. Die Tickets stehen in der Vorschau."));
    EXPECT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiTicketVorschau; }));

    Window->btnBack->click();
    Window->btnBack->click();
    Relay->Arm(TFaultRelay::TFault::CloseBeforeReply, KIdPurchase.toLatin1());
    TicketTile(*Window)->click();
    ASSERT_TRUE(Idle());
    Window->tbCreateTicketCount->setValue(1);
    TicketButton(*Window, 0)->click();
    Window->btnBack->click();
    ASSERT_TRUE(Idle());
    ASSERT_EQ(Dialogs->Texts().size(), 2);
    EXPECT_TRUE(Dialogs->Texts()[1].contains(QStringLiteral("Verkauf: 1 × 30 Minuten")))
        << Dialogs->Texts()[1].toStdString();
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
}

} // namespace

namespace {

// A server that goes silent keeps no closed program alive for minutes: the closing records and
// the session releases give up after a few seconds each (the bound below only tells the short
// time-outs from the 120 s of an ordinary call).
TEST_F(SaleOnce, ASilentServerAtTheEndHoldsTheClosingForSecondsOnly)
{
    OnTicketPage();
    Relay->Arm(TFaultRelay::TFault::Silence, "/ReleaseSession/", 2);
    QElapsedTimer closing;
    closing.start();
    EndRun();
    EXPECT_LT(closing.elapsed(), 30000);
    EXPECT_EQ(Relay->Seen("/ReleaseSession/"), 2);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

} // namespace
