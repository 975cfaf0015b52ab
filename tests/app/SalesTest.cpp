// The sales journal as the counter lives it: a purchase is in database.db
// before its tickets show, a program killed right after the server's reply
// loses none of them, and the page "Verkäufe" lists, sums, reprints and
// exports a day.

#include "CsvReading.h"
#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "OrvelDMUtils.h"
#include "PreparedReport.h"
#include "Report.h"
#include "ReportPreview.h"
#include "SalesJournal.h"
#include "SalesPage.h"
#include "SqliteRows.h"
#include "TAniIndicator.h"
#include "UserDataSet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <tuple>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// The gtest name of the test that gets itself killed, as suite, dot and test name with the
// DISABLED_ prefix. The parent test builds its --gtest_filter from it. If the fixture or that test
// is renamed and this text is not, the child matches no test, prints no SOLD line and the parent
// stops at its count of 4.
constexpr char KChildTest[] = "Sales.DISABLED_BuyAndGetKilledRightAfterTheReply";

// Fixture with two ways to fill the journal: the purchase tests go through LoggedIn and the
// reference server, the page tests write finished sales with Seed and need no login. Both end in
// the same table, which JournalRows reads from the file and PageCodes reads from the page's model.
class Sales : public ProgramRun
{
protected:
    static void SetUpTestSuite()
    {
        // Nothing listens there: the program sees no printer, so every print fails.
        qputenv("CUPS_SERVER", "127.0.0.1:9");
        // The variable is set before the base setup runs, so whatever that setup starts or opens
        // already meets the dead address.
        ProgramRun::SetUpTestSuite();
    }

    // Goes from nothing to the open ticket page: units, preview setting, window, server address,
    // login, catalogue. An ASSERT in here ends this helper and not the test that called it,
    // because a fatal gtest failure merely returns from its own function.
    void LoggedIn(bool APreview)
    {
        StartUnits();
        // Written between StartUnits and ShowWindow, so the setting is in place before there is a
        // window that could read it.
        SeedSettings([&] { SetIni(QStringLiteral("report.preview"), APreview); });
        ShowWindow();
        PointAtServer(Server->Port());
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
        LoginWith(KDemoUser, KDemoPassword);
        ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }))
            << Dialogs->Texts().join(u'\n').toStdString();
        TicketTile(*Window)->click();
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Window->tcMain->activeTab(), Window->tiCreateTicket);
    }

    // Takes the hidden busy indicator as the sign that no call is running; false means 20 seconds
    // passed without that. The tests call this straight after click(), so they count on the press
    // having shown the indicator by the time click() returns.
    bool Idle() const
    {
        return WaitFor([this] { return Window->AniInd->isHidden(); }, 20000);
    }

    // The codes the ticket report was prepared with, in order.
    QStringList ReceiptCodes() const
    {
        // Reading moves the data set's current record: after three tickets record 2 stays current.
        // Code that relies on the current record has to set it again after this call.
        QStringList codes;
        UserDataSet& data = *Window->udsTicket;
        for (int i = 0; i < data.recordCount(); ++i) {
            data.setCurrentRecord(i);
            codes.append(data.value(QStringLiteral("Ticketcode")).toString());
        }
        return codes;
    }

    // Rows of the journal in database.db, read by a connection of its own:
    // "code|kind|minutes|devices|price|state|reprints|hotspot|login", oldest first.
    QStringList JournalRows() const
    {
        // A separate connection sees committed rows only, so a row found here has really been
        // stored. Counted from 0 as section(u'|', n, n) does, field 4 is the price, 5 the print
        // state and 6 the reprints.
        return SelectRows(DatabaseFile(),
                          "select code, kind_key, minutes, devices, price, print_state, "
                          "reprints, hotspot_id, logindata_id from sales_journal order by id");
    }

    TfraSales* Page() const { return Window->fraSales; }

    // Follows the model's row order, newest sale first, so a comparison with the order of purchase
    // needs the list reversed.
    QStringList PageCodes() const
    {
        QStringList codes;
        for (const TSale& sale : Page()->Model()->Sales())
            codes.append(sale.Code);
        return codes;
    }

    // Writes sales straight into the journal, past window and server. Prices count 10000 to the
    // euro: 25000 reads "2,50 €". The tests call it after StartUnits, since it writes through
    // GetConn().
    void Seed(const QDate& ADay,
              const QList<std::tuple<const char*, const char*, int, qint64, TPrintState>>& ASales)
    {
        QList<TSale> sales;
        for (const auto& [time, code, minutes, price, state] : ASales) {
            TSale sale;
            sale.Sold = ADay.toString(Qt::ISODate) + u' ' + QString::fromLatin1(time);
            sale.Code = QString::fromUtf8(code);
            // The kind key is the minutes here, "60" for 60 minutes, whereas a bought 60-minute
            // ticket is stored with the kind number "2". The seeded keys just have to tell the
            // kinds apart.
            sale.KindKey = QString::number(minutes);
            sale.Minutes = minutes;
            sale.Price = price;
            sale.PrintState = state;
            sales.append(sale);
        }
        TSalesJournal(*GetConn()).Write(sales);
    }
};

} // namespace

TEST_F(Sales, APurchaseIsInTheJournalBeforeItsTicketsShowAndFollowsTheirPrinting)
{
    LoggedIn(true);
    QStringList atPrepare;
    // The snapshot is taken inside the signal, while the purchase is still being handled. Read
    // after Idle(), the rows would already carry the state of the shown preview and could not
    // prove that storing came first. A second emission would overwrite the snapshot.
    QObject::connect(Window->TicketBeleg, &Report::prepared, Window.get(),
                     [&] { atPrepare = JournalRows(); });
    Window->tbCreateTicketCount->setValue(3);
    TicketButton(*Window, 1)->click();
    ASSERT_TRUE(Idle());
    const QStringList codes = ReceiptCodes();
    // Fatal on purpose: the loop below indexes codes and atPrepare up to 2, so both sizes have to
    // be settled before it.
    ASSERT_EQ(codes.size(), 3);

    // Stored before the report was made from them: kind 2, 60 minutes, one
    // device, 2,50 €, not yet shown, the operator's hotspot and login.
    const QString tail = QStringLiteral("|2|60|1|25000|0|0|") + GetVar(QStringLiteral("HotspotId")) + u'|' +
                         GetVar(QStringLiteral("SubUserLogindataId"));
    ASSERT_EQ(atPrepare.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(atPrepare[i], codes[i] + tail);

    // The state field goes from 0 at the signal to 1 with the preview open, and to 3 once printing
    // has failed.
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketVorschau);
    for (const QString& row : JournalRows())
        EXPECT_EQ(row.section(u'|', 5, 5), QStringLiteral("1"))
            << "shown in the preview: " << row.toStdString();

    // No printer: "Drucken" fails and the journal says so.
    PrintButton(*Window)->click();
    // No wait stands between the press and this check: the test expects the print attempt and its
    // dialog to be over when click() returns.
    ASSERT_FALSE(Dialogs->Texts().isEmpty());
    for (const QString& row : JournalRows())
        EXPECT_EQ(row.section(u'|', 5, 5), QStringLiteral("3")) << "print failed: " << row.toStdString();
}

// Runs only as the child of the next test: buys and is killed by SIGKILL the
// moment the tickets are being made ready, before anything is shown.
TEST_F(Sales, DISABLED_BuyAndGetKilledRightAfterTheReply)
{
    LoggedIn(true);
    QObject::connect(Window->TicketBeleg, &Report::prepared, Window.get(), [this] {
        // The child prints its two temporary folders because a killed process runs no destructors
        // that could remove them. The parent cuts the lines by the length of their prefixes, so a
        // changed word here needs the same change there.
        std::printf("PROGRAM_DIR %s\nDOCUMENTS_DIR %s\n", qPrintable(FProgramDir.path()),
                    qPrintable(FDocumentsDir.path()));
        for (const QString& code : ReceiptCodes())
            std::printf("SOLD %s\n", qPrintable(code));
        // Standard output is a pipe here and therefore buffered in blocks. Without the flush the
        // lines would die with the process and the parent would read nothing.
        std::fflush(stdout);
        // Ends the server process before the kill; afterwards nobody would be left in this process
        // to stop it.
        Server.reset();
        // SIGKILL cannot be caught: no destructor, no closing of the database and no later commit
        // happens. What the parent finds in the file was stored before this point.
        std::raise(SIGKILL);
    });
    Window->tbCreateTicketCount->setValue(4);
    TicketButton(*Window, 0)->click();
    // Keeps the program running so that the reply can arrive. Its result does not matter, as the
    // kill should come first; getting past this line is the failure itself.
    Idle();
    FAIL() << "the purchase never reached its tickets";
}

TEST_F(Sales, AProgramKilledRightAfterTheServersReplyLosesNoTicketAndTheNextStartListsThem)
{
    QProcess child;
    // The test starts its own binary again, so the kill hits a second process with folders of its
    // own. The disabled test runs there because the arguments both allow disabled tests and filter
    // for that one.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=") + QLatin1String(KChildTest)});
    child.start();
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // Qt reports a process ended by a signal as CrashExit. This is an EXPECT, so the output is
    // still parsed afterwards, even when the child ended in another way.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.toStdString();

    QStringList sold;
    QString programDir;
    // The child's ordinary gtest output is mixed in; lines without one of the three prefixes are
    // skipped. The lengths cut off are 5, 12 and 14 characters, each including the blank after the
    // word.
    for (const QString& line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("SOLD ")))
            sold.append(line.mid(5));
        else if (line.startsWith(QLatin1String("PROGRAM_DIR ")))
            programDir = line.mid(12);
        else if (line.startsWith(QLatin1String("DOCUMENTS_DIR ")))
            QDir(line.mid(14)).removeRecursively();
    }
    ASSERT_EQ(sold.size(), 4) << output.toStdString();
    // Has to happen before StartUnits: QFile::copy refuses to overwrite, so a database.db already
    // created in this run's folder would make it fail. The killed program's folder goes away after
    // the copy.
    ASSERT_TRUE(QFile::copy(QDir(programDir).filePath(QStringLiteral("database.db")), DatabaseFile()));
    QDir(programDir).removeRecursively();

    // The next start, on the killed program's database.
    StartUnits();
    ShowWindow();
    Window->ListBoxItemSales->click();
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiSales);
    EXPECT_EQ(Page()->edSalesDay->date(), QDate::currentDate());
    // The SOLD lines come in the order of purchase and the page lists the newest first, hence the
    // reversal before the two are compared.
    QStringList listed = PageCodes();
    std::reverse(listed.begin(), listed.end());
    EXPECT_EQ(listed, sold);
    for (const TSale& sale : Page()->Model()->Sales())
        EXPECT_EQ(sale.PrintState, TPrintState::Open) << sale.Code.toStdString();
    EXPECT_EQ(Page()->Model()->index(0, TSalesModel::ColPrintState).data().toString(),
              QStringLiteral("nicht gedruckt"));
    // Four tickets from button 0 at 1,50 € make 6,00 €, although not one of them was shown or
    // printed.
    EXPECT_EQ(Page()->labSalesSums->text(),
              QStringLiteral("30 Minuten – 4 Tickets: 6,00 €\nGesamt – 4 Tickets: 6,00 €"));
}

TEST_F(Sales, ThePageListsADayNewestFirstWithItsSumsAndExportsIt)
{
    StartUnits();
    ShowWindow();
    const QDate today = QDate::currentDate();
    // A sale of the day before, so that a list ignoring the chosen day would show up at once.
    Seed(today.addDays(-1), {{"18:00:00.000", "YESTERDAY", 60, 25000, TPrintState::Printed}});
    // The code AB;"CD" holds the two characters that matter in a CSV field, separator and quote.
    // The 250 milliseconds of NOON must not appear in the time column.
    Seed(today, {{"08:15:00.000", "MORNING", 60, 25000, TPrintState::Printed},
                 {"09:30:00.000", "AB;\"CD\"", 120, 35900, TPrintState::Failed},
                 {"12:00:00.250", "NOON", 60, 25000, TPrintState::Preview}});

    Window->ListBoxItemSales->click();
    EXPECT_EQ(PageCodes(), QStringList({"NOON", "AB;\"CD\"", "MORNING"}));
    const auto cell = [this](int ARow, int ACol) {
        return Page()->Model()->index(ARow, ACol).data().toString();
    };
    EXPECT_EQ(cell(0, TSalesModel::ColTime), QStringLiteral("12:00:00"));
    EXPECT_EQ(cell(0, TSalesModel::ColKind), QStringLiteral("60 Minuten"));
    EXPECT_EQ(cell(1, TSalesModel::ColPrice), QStringLiteral("3,59 €"));
    EXPECT_EQ(cell(1, TSalesModel::ColPrintState), QStringLiteral("Druck fehlgeschlagen"));
    EXPECT_EQ(cell(0, TSalesModel::ColPrintState), QStringLiteral("in der Vorschau"));
    // 25000 + 25000 gives 5,00 € and 35900 gives 3,59 €, together 8,59 €. A failed print and an
    // open preview count as sold like a printed ticket, and a count of one reads "Ticket".
    EXPECT_EQ(Page()->labSalesSums->text(), QStringLiteral("60 Minuten – 2 Tickets: 5,00 €\n"
                                                           "120 Minuten – 1 Ticket: 3,59 €\n"
                                                           "Gesamt – 3 Tickets: 8,59 €"));

    // The CSV of the day reads back as the journal's rows with the page's sums.
    Page()->btnSalesCsv->click();
    const QString csvFile =
        QDir(FDocumentsDir.path())
            .filePath(QStringLiteral("Verkaeufe-") + today.toString(Qt::ISODate) + ".csv");
    ASSERT_EQ(Dialogs->Texts().size(), 1);
    EXPECT_TRUE(Dialogs->Texts().last().contains(csvFile)) << Dialogs->Texts().last().toStdString();
    QFile file(csvFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The three bytes are the UTF-8 byte order mark. They are cut off before parsing, or the first
    // header would not equal "Datum".
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = ParseCsv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(rows.size(), 4);
    const QStringList header = rows[0];
    EXPECT_EQ(header.mid(0, 9), QStringList({"Datum", "Uhrzeit", "Ticketcode", "Ticketart", "Minuten",
                                             "Geräte", "Preis", "Druckstatus", "Nachdrucke"}));
    const qsizetype code = header.indexOf(QStringLiteral("Ticketcode"));
    const qsizetype price = header.indexOf(QStringLiteral("Preis"));
    QMap<QString, qint64> perKind;
    qint64 total = 0;
    // Row 0 is the header, so CSV row r belongs to sale r - 1; this holds because the export keeps
    // the page's order.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), header.size()) << rows[r].join(u';').toStdString();
        const TSale& sale = Page()->Model()->Sales().at(r - 1);
        EXPECT_EQ(rows[r][code], sale.Code);
        EXPECT_EQ(rows[r][0], today.toString(QStringLiteral("dd.MM.yyyy")));
        // Cents times 100 gives the journal's unit: "3,59" is 359 cents, and 359 * 100 is the
        // stored 35900.
        EXPECT_EQ(CentsOf(rows[r][price]) * 100, sale.Price) << rows[r][price].toStdString();
        perKind[rows[r][header.indexOf(QStringLiteral("Ticketart"))]] += CentsOf(rows[r][price]);
        total += CentsOf(rows[r][price]);
    }
    EXPECT_EQ(perKind, (QMap<QString, qint64>{{"60 Minuten", 500}, {"120 Minuten", 359}}));
    EXPECT_EQ(total * 100, Page()->Day().Total.Amount);

    // The workbook beside it (its cells are read back in SalesExportTest).
    Page()->btnSalesXlsx->click();
    const QString xlsxFile = QString(csvFile).replace(QStringLiteral(".csv"), QStringLiteral(".xlsx"));
    ASSERT_EQ(Dialogs->Texts().size(), 2) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Dialogs->Texts().last().contains(xlsxFile));
    QFile workbook(xlsxFile);
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, and those begin with the letters PK.
    EXPECT_TRUE(workbook.read(2) == "PK");

    // The PDF through the report engine: every code and the total.
    Page()->btnSalesPdf->click();
    const QString pdfFile = QString(csvFile).replace(QStringLiteral(".csv"), QStringLiteral(".pdf"));
    ASSERT_EQ(Dialogs->Texts().size(), 3) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Dialogs->Texts().last().contains(pdfFile));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")});
    // Also fails when pdftotext cannot be started, so a machine without the tool fails here and
    // not with an empty text below.
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expected : {"NOON", "AB;\"CD\"", "MORNING", "Gesamt", "8,59 €"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("YESTERDAY")));

    // The day before, by the picker.
    Page()->btnSalesPrevDay->click();
    EXPECT_EQ(Page()->edSalesDay->date(), today.addDays(-1));
    EXPECT_EQ(PageCodes(), QStringList{QStringLiteral("YESTERDAY")});
    EXPECT_EQ(Page()->labSalesSums->text(),
              QStringLiteral("60 Minuten – 1 Ticket: 2,50 €\nGesamt – 1 Ticket: 2,50 €"));
    // Setting the date loads that day as the button does. A day without sales has no line per
    // kind, just the total with zero tickets.
    Page()->edSalesDay->setDate(today.addDays(-2));
    EXPECT_TRUE(PageCodes().isEmpty());
    EXPECT_EQ(Page()->labSalesSums->text(), QStringLiteral("Gesamt – 0 Tickets: 0,00 €"));
}

TEST_F(Sales, TheChoiceSchichtShowsOneShiftOfTheDay)
{
    StartUnits();
    ShowWindow();
    const QDate today = QDate::currentDate();
    const QString day = today.toString(Qt::ISODate) + u' ';
    // BETWEEN is sold at 10:00, after the first shift's end at 09:00 and before the second begins
    // at 12:00. It belongs to the whole day and to neither shift.
    Seed(today, {{"08:00:00.000", "ANNA", 60, 25000, TPrintState::Printed},
                 {"10:00:00.000", "BETWEEN", 60, 25000, TPrintState::Printed},
                 {"13:00:00.000", "BEN", 120, 35900, TPrintState::Printed}});
    TShift anna{0, day + "07:00:00.000", {}, QStringLiteral("anna@zelvo.example"), "7", "42"};
    TShift ben{0, day + "12:00:00.000", {}, QStringLiteral("ben@zelvo.example"), "7", "43"};
    TSalesJournal journal(*GetConn());
    journal.StartShift(anna);
    // The shift's id starts as 0 and is read here after StartShift has had the shift, so the two
    // calls cannot change places. The second shift gets no end and stays open.
    journal.EndShift(anna.Id, day + "09:00:00.000");
    journal.StartShift(ben);

    Window->ListBoxItemSales->click();
    QStringList choices;
    for (int i = 0; i < Page()->cbSalesShift->count(); ++i)
        choices.append(Page()->cbSalesShift->itemText(i));
    // Entry 0 is the whole day. A closed shift reads as a span, an open one as "ab" with its
    // start.
    EXPECT_EQ(choices,
              QStringList({"Ganzer Tag", "07:00–09:00 anna@zelvo.example", "ab 12:00 ben@zelvo.example"}));
    EXPECT_EQ(Page()->cbSalesShift->accessibleName(), QStringLiteral("Schicht"));
    EXPECT_EQ(PageCodes(), QStringList({"BEN", "BETWEEN", "ANNA"}));

    Page()->cbSalesShift->setCurrentIndex(1);
    EXPECT_EQ(PageCodes(), QStringList({"ANNA"}));
    EXPECT_EQ(Page()->labSalesSums->text(),
              QStringLiteral("60 Minuten – 1 Ticket: 2,50 €\nGesamt – 1 Ticket: 2,50 €"));
    Page()->cbSalesShift->setCurrentIndex(2);
    EXPECT_EQ(PageCodes(), QStringList({"BEN"}));
    // The list loaded anew keeps the shift chosen.
    Window->ListBoxItemSalesClick();
    EXPECT_EQ(Page()->cbSalesShift->currentIndex(), 2);

    // Another day has shifts of its own, here none.
    Page()->btnSalesPrevDay->click();
    // Only "Ganzer Tag" is left, so the choice of entry 2 cannot carry over to a day that has no
    // such entry.
    EXPECT_EQ(Page()->cbSalesShift->count(), 1);
    EXPECT_TRUE(PageCodes().isEmpty());
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(Sales, AReprintOfSelectedTicketsGoesThroughTheTemplateInUseAndItsPreview)
{
    StartUnits();
    SeedSettings([] { SetIni(QStringLiteral("report.preview"), true); });
    ShowWindow();
    Seed(QDate::currentDate(), {{"08:00:00.000", "FIRST", 60, 25000, TPrintState::Printed},
                                {"09:00:00.000", "SECOND", 120, 35900, TPrintState::Failed},
                                {"10:00:00.000", "THIRD", 30, 15000, TPrintState::Printed}});
    // The template in use says so on every ticket.
    ReportTemplate marked = Window->TicketBeleg->reportTemplate();
    ASSERT_FALSE(marked.isEmpty());
    // This changes a copy of the template; it takes effect when setReportTemplate hands it back.
    marked.findObject(QStringLiteral("Memo4"))->text = QStringLiteral("Vorlage in Gebrauch");
    Window->TicketBeleg->setReportTemplate(marked);

    Window->ListBoxItemSales->click();
    EXPECT_FALSE(Page()->btnSalesReprint->isEnabled());
    // Rows count from the newest: 0 is THIRD, 1 SECOND, 2 FIRST. The second selectRow adds to the
    // first, and SECOND stays out, which the loop over the prepared objects checks.
    Page()->grdSales->selectRow(2); // FIRST
    Page()->grdSales->selectRow(0); // THIRD
    ASSERT_TRUE(Page()->btnSalesReprint->isEnabled());
    Page()->btnSalesReprint->click();

    // The preview shows them in the order they were sold, through the template in use.
    ASSERT_EQ(Page()->pgSales->currentWidget(), Page()->frxSalesPreview->parentWidget());
    const auto prepared = Page()->frxSalesPreview->preparedReport();
    ASSERT_TRUE(prepared);
    QStringList codes;
    int marks = 0;
    QStringList reprintFields;
    // Both tickets stand on the first page of this template, so page 0 is enough. The roll paper
    // test below walks through the pages instead.
    for (const ReportObject& object : prepared->pages.at(0).objects) {
        if (object.name == QLatin1String("frxDBDataset1_id"))
            codes.append(object.text);
        if (object.name == QLatin1String("TicketDatenNachdruck"))
            reprintFields.append(object.text);
        marks += object.text == QLatin1String("Vorlage in Gebrauch") ? 1 : 0;
        EXPECT_NE(object.text, QStringLiteral("SECOND"));
    }
    EXPECT_EQ(codes, QStringList({"FIRST", "THIRD"}));
    EXPECT_EQ(marks, 2);
    // Paper handed out again says so.
    EXPECT_EQ(reprintFields, QStringList({"Nachdruck", "Nachdruck"}));

    // No printer: the operator hears why, nothing counts as reprinted and the preview stays.
    Page()->btnSalesPrint->click();
    ASSERT_EQ(Dialogs->Texts().size(), 1);
    EXPECT_TRUE(
        Dialogs->Texts()[0].startsWith(QStringLiteral("Die Tickets konnten nicht nachgedruckt werden")));
    EXPECT_EQ(Page()->pgSales->currentWidget(), Page()->frxSalesPreview->parentWidget());
    // Field 6 is the reprint count, which must stay 0 while nothing has reached paper.
    for (const QString& row : JournalRows())
        EXPECT_EQ(row.section(u'|', 6, 6), QStringLiteral("0")) << row.toStdString();

    // Back leaves the preview for the list, then the page.
    Window->btnBack->click();
    EXPECT_EQ(Page()->pgSales->currentIndex(), 0);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiSales);
    Window->btnBack->click();
    EXPECT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiTicketMenu; }));
}

TEST_F(Sales, AReprintOnRollPaperGivesEveryTicketItsPageAndQrCode)
{
    const QString portal = QStringLiteral("http://login.example/?code=");
    StartUnits();
    SeedSettings([&] {
        SetIni(QStringLiteral("report.preview"), true);
        SetIni(QStringLiteral("report.template.builtin"), QStringLiteral("rollfr3"));
        SetIni(QStringLiteral("report.qr.text"), portal);
    });
    ShowWindow();
    Seed(QDate::currentDate(), {{"08:00:00.000", "FIRST", 60, 25000, TPrintState::Printed},
                                {"09:00:00.000", "SECOND", 120, 35900, TPrintState::Printed}});
    Window->ListBoxItemSales->click();
    Page()->grdSales->selectAll();
    Page()->btnSalesReprint->click();

    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
    const auto prepared = Page()->frxSalesPreview->preparedReport();
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(prepared->page.roll);
    QStringList contents;
    for (const PreparedPage& page : prepared->pages)
        for (const ReportObject& object : page.objects)
            if (object.kind == ReportObject::Kind::QrCode)
                contents.append(object.text);
    // One QR code per ticket, in the order sold, although the page lists SECOND above FIRST.
    EXPECT_EQ(contents, (QStringList{portal + QStringLiteral("FIRST"), portal + QStringLiteral("SECOND")}));
}
