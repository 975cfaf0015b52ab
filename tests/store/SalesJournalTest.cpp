// The sales journal on a database built by the program's own upgrade script.

#include "SalesJournal.h"

#include "OrvelDMUtils.h"
#include "SqliteDb.h"
#include "StoreTestSupport.h"

#include <QDateTime>
#include <tuple>

using namespace zelvo;

namespace {

// Dm is created after the base fixture's set-up and released before its tear-down. The tests write
// through one TSalesJournal and read back through another, so what they compare has come from the
// database and not from an object's memory.
class SalesJournal : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Dm = new TDm();
        Dm->Init();
    }
    void TearDown() override
    {
        Fan(Dm);
        StoreTest::TearDown();
    }

    // Id, PrintState, Reprints and Devices are left at the defaults of TSale. The tests rely on
    // this: a sale written without a print state is expected back as Open, and one that was never
    // stored still has Id 0.
    static TSale Sale(const QString& ASold, const QString& ACode, qint64 APrice = 35900)
    {
        TSale sale;
        sale.Sold = ASold;
        sale.HotspotId = QStringLiteral("7");
        sale.LogindataId = QStringLiteral("42");
        sale.KindKey = QStringLiteral("3");
        sale.Code = ACode;
        sale.Minutes = 60;
        sale.Price = APrice;
        return sale;
    }

    // Keeps the order of the list, so comparing the codes checks the sorting as well as the
    // selection.
    static QStringList Codes(const QList<TSale>& ASales)
    {
        QStringList codes;
        for (const TSale& sale : ASales)
            codes.append(sale.Code);
        return codes;
    }

    // Made anew on each call with whatever connection GetConn() gives at that moment. The upgrade
    // test replaces Dm halfway, and a journal kept from before would still refer to the old
    // connection.
    TSalesJournal Journal() { return TSalesJournal(*GetConn()); }
};

TEST_F(SalesJournal, APurchaseIsStoredWholeAndReadBackAsWritten)
{
    // Both sales carry the same time, so only their ids can decide the order on reading. The
    // second has separators, quotes, umlauts and a negative price, which must all come back
    // unchanged.
    QList<TSale> sales{Sale(QStringLiteral("2026-12-14 09:00:00.000"), QStringLiteral("AB12-CD34")),
                       Sale(QStringLiteral("2026-12-14 09:00:00.000"), QStringLiteral("x|y;\"z\"äö"), -5)};
    sales[1].PrintState = TPrintState::Failed;
    sales[1].Reprints = 2;
    sales[1].Devices = 3;
    Journal().Write(sales);
    // Write puts the new row ids into the caller's list, rising in list order. SetPrintState and
    // AddReprint need these ids later to name the tickets.
    ASSERT_GT(sales[0].Id, 0);
    EXPECT_GT(sales[1].Id, sales[0].Id);

    const QList<TSale> day = Journal().LoadDay(QDate(2026, 12, 14));
    ASSERT_EQ(day.size(), 2);
    // Same time: the later row first.
    const TSale& back = day[0];
    EXPECT_EQ(back.Id, sales[1].Id);
    EXPECT_EQ(back.Sold, sales[1].Sold);
    EXPECT_EQ(back.HotspotId, QStringLiteral("7"));
    EXPECT_EQ(back.LogindataId, QStringLiteral("42"));
    EXPECT_EQ(back.KindKey, QStringLiteral("3"));
    EXPECT_EQ(back.Code, QStringLiteral("x|y;\"z\"äö"));
    EXPECT_EQ(back.Minutes, 60);
    EXPECT_EQ(back.Devices, 3);
    EXPECT_EQ(back.Price, -5);
    EXPECT_EQ(back.PrintState, TPrintState::Failed);
    EXPECT_EQ(back.Reprints, 2);
    EXPECT_EQ(day[1].Code, QStringLiteral("AB12-CD34"));
    EXPECT_EQ(day[1].PrintState, TPrintState::Open);
}

TEST_F(SalesJournal, APurchaseThatCannotBeStoredLeavesNoneOfItsTickets)
{
    // The trigger refuses only the second sale, so the first has already been inserted when the
    // error comes. With BAD in front there would be no earlier row to roll back.
    GetConn()->Exec(
        QStringLiteral("create trigger refuse before insert on sales_journal when new.code = 'BAD' "
                       "begin select raise(abort, 'refused'); end;"));
    QList<TSale> sales{Sale(QStringLiteral("2026-12-14 10:00:00.000"), QStringLiteral("GOOD")),
                       Sale(QStringLiteral("2026-12-14 10:00:00.000"), QStringLiteral("BAD"))};
    EXPECT_THROW(Journal().Write(sales), ESqliteError);
    EXPECT_EQ(sales[0].Id, 0) << "an id of a row that was rolled back";
    EXPECT_TRUE(Journal().LoadDay(QDate(2026, 12, 14)).isEmpty());
}

TEST_F(SalesJournal, ADayRunsFromMidnightToMidnightNewestFirst)
{
    QList<TSale> sales;
    // The times lie on both sides of each midnight, one millisecond apart. They are written oldest
    // first, the reverse of the order expected on reading. Each code is its own time without the
    // year: mid(5) turns "2026-12-13 23:59:59.999" into "12-13 23:59:59.999".
    for (const char* sold : {"2026-12-13 23:59:59.999", "2026-12-14 00:00:00.000", "2026-12-14 12:30:00.500",
                             "2026-12-14 23:59:59.999", "2026-12-15 00:00:00.000"})
        sales.append(Sale(QString::fromLatin1(sold), QString::fromLatin1(sold).mid(5)));
    Journal().Write(sales);
    struct Case
    {
        QDate Day;
        QStringList Codes;
    };
    const Case cases[] = {
        {QDate(2026, 12, 13), {"12-13 23:59:59.999"}},
        {QDate(2026, 12, 14), {"12-14 23:59:59.999", "12-14 12:30:00.500", "12-14 00:00:00.000"}},
        {QDate(2026, 12, 15), {"12-15 00:00:00.000"}},
        {QDate(2026, 12, 16), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(Codes(Journal().LoadDay(c.Day)), c.Codes);
    }
}

TEST_F(SalesJournal, PrintStatesAndReprintsChangeOnlyTheTicketsNamed)
{
    QList<TSale> sales;
    for (const char* code : {"A", "B", "C"})
        sales.append(Sale(QStringLiteral("2026-12-14 11:00:00.000"), QString::fromLatin1(code)));
    Journal().Write(sales);
    // A stays at Preview with no reprint. B goes from Preview to Failed, and its reprint then
    // makes it Printed with a count of 1. C is never given a state here, but its two reprints
    // leave it Printed with a count of 2.
    Journal().SetPrintState({sales[0].Id, sales[1].Id}, TPrintState::Preview);
    Journal().SetPrintState({sales[1].Id}, TPrintState::Failed);
    Journal().AddReprint({sales[1].Id, sales[2].Id}, QStringLiteral("anna@zelvo.example"),
                         QStringLiteral("42"));
    Journal().AddReprint({sales[2].Id}, QStringLiteral("ben@zelvo.example"), QStringLiteral("43"));

    // Keyed by code because all three sales share one time and the order of the rows is of no
    // interest here.
    QMap<QString, QPair<TPrintState, int>> state;
    for (const TSale& sale : Journal().LoadDay(QDate(2026, 12, 14)))
        state[sale.Code] = {sale.PrintState, sale.Reprints};
    EXPECT_EQ(state[QStringLiteral("A")], qMakePair(TPrintState::Preview, 0));
    EXPECT_EQ(state[QStringLiteral("B")], qMakePair(TPrintState::Printed, 1));
    EXPECT_EQ(state[QStringLiteral("C")], qMakePair(TPrintState::Printed, 2));

    // Each reprint is on record with who made it and when.
    const QList<TReprint> reprints = Journal().LoadReprints(QDate::currentDate().toString(Qt::ISODate), {});
    ASSERT_EQ(reprints.size(), 3);
    // One record for each ticket in each call, two from the first and one from the second, in the
    // order they were made. Sale C therefore appears twice, once for each user.
    const std::tuple<qint64, const char*, const char*> expected[] = {
        {sales[1].Id, "anna@zelvo.example", "42"},
        {sales[2].Id, "anna@zelvo.example", "42"},
        {sales[2].Id, "ben@zelvo.example", "43"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reprints[i].SaleId, std::get<0>(expected[i]));
        EXPECT_EQ(reprints[i].User, QLatin1String(std::get<1>(expected[i])));
        EXPECT_EQ(reprints[i].LogindataId, QLatin1String(std::get<2>(expected[i])));
        EXPECT_LE(qAbs(QDateTime::fromString(reprints[i].Reprinted, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                           .secsTo(QDateTime::currentDateTime())),
                  5);
    }
}

TEST_F(SalesJournal, AShiftRunsFromItsLoginToItsLogOffOrToTheNextLogin)
{
    // Anna logs off; Ben's program ends without a log off; Clara is still at work.
    TShift anna{0, QStringLiteral("2026-12-14 06:00:00.000"), {}, QStringLiteral("anna"), "7", "42"};
    TShift ben{0, QStringLiteral("2026-12-14 12:00:00.000"), {}, QStringLiteral("ben"), "7", "43"};
    TShift clara{0, QStringLiteral("2026-12-14 18:00:00.000"), {}, QStringLiteral("clara"), "7", "44"};
    // The list holds pointers because StartShift writes the new id into the shift. With a list of
    // values the ids would land in copies, and anna.Id would be useless for EndShift below.
    for (TShift* shift : {&anna, &ben, &clara})
        Journal().StartShift(*shift);
    Journal().EndShift(anna.Id, QStringLiteral("2026-12-14 11:30:00.000"));
    ASSERT_GT(anna.Id, 0);
    EXPECT_GT(ben.Id, anna.Id);

    const QList<TShift> shifts = Journal().LoadShifts(QDate(2026, 12, 14));
    ASSERT_EQ(shifts.size(), 3);
    // Anna keeps her own log off at 11:30 although the next login is only at 12:00. Ben has none,
    // so his shift ends with Clara's login at 18:00. Clara has no successor, and her end stays
    // empty.
    const std::pair<const char*, const char*> ranges[] = {
        {"anna", "2026-12-14 11:30:00.000"}, {"ben", "2026-12-14 18:00:00.000"}, {"clara", ""}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shifts[i].User, QLatin1String(ranges[i].first));
        EXPECT_EQ(shifts[i].Ended, QLatin1String(ranges[i].second));
    }
    // Clara's shift is still open on the 15th, but it is listed under the day it started.
    EXPECT_TRUE(Journal().LoadShifts(QDate(2026, 12, 15)).isEmpty());

    // A range holds the sales from its start up to but not including its end; an open end is open.
    QList<TSale> sales;
    // The first sale comes a millisecond before Anna's login and the fourth exactly at her log
    // off, before Ben's login, so neither belongs to a shift.
    for (const char* sold : {"2026-12-14 05:59:59.999", "2026-12-14 06:00:00.000", "2026-12-14 11:29:59.999",
                             "2026-12-14 11:30:00.000", "2026-12-14 18:00:00.000", "2026-12-16 09:00:00.000"})
        sales.append(Sale(QString::fromLatin1(sold), QString::fromLatin1(sold).mid(8)));
    Journal().Write(sales);
    EXPECT_EQ(Codes(Journal().LoadRange(shifts[0].Started, shifts[0].Ended)),
              (QStringList{"14 11:29:59.999", "14 06:00:00.000"}));
    // The sale at 18:00 lies on Ben's end and Clara's start. It counts for Clara alone, so no sale
    // is counted in two shifts that follow each other.
    EXPECT_EQ(Codes(Journal().LoadRange(shifts[1].Started, shifts[1].Ended)), QStringList{});
    // Clara's empty end is passed on as it is and means no upper limit, so even the sale of the
    // 16th is included.
    EXPECT_EQ(Codes(Journal().LoadRange(shifts[2].Started, shifts[2].Ended)),
              (QStringList{"16 09:00:00.000", "14 18:00:00.000"}));
}

TEST_F(SalesJournal, ADatabaseOfTheEarlierProgramGetsTheJournalAndKeepsItsSettings)
{
    // The previous program's schema version, with an operator's setting.
    Fan(Dm);
    {
        TSqliteConnection conn;
        conn.SetParam(QStringLiteral("Database"), Path(QStringLiteral("database.db")));
        // Done only after Dm is gone, because the end of a run saves changed settings. Setting
        // user_version back to 10005, which is 1.0.5, makes the next start run the later sections
        // again. The tables shift and sales_reprint are not dropped, so the upgrade finds them
        // already there.
        conn.Exec(QStringLiteral("drop table sales_journal; delete from version_info where version in "
                                 "('1.0.11', '1.0.12', '1.0.13'); "
                                 "update ini set value = 'counter-proxy' where name = 'proxy.host'; "
                                 "pragma user_version = 10005;"));
    }
    Restart();
    Dm = new TDm();
    Dm->Init();
    EXPECT_EQ(DefaultVersion, 10013);
    // Only this test put the value in, so a database built afresh instead of upgraded would not
    // have it.
    EXPECT_EQ(GetIni(QStringLiteral("proxy.host"), QString()), QStringLiteral("counter-proxy"));
    QList<TSale> sales{Sale(QStringLiteral("2026-12-14 08:00:00.000"), QStringLiteral("NEW"))};
    // The table was dropped above, so this write works only if the upgrade has created it again.
    Journal().Write(sales);
    EXPECT_EQ(Codes(Journal().LoadDay(QDate(2026, 12, 14))), QStringList{QStringLiteral("NEW")});
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join('\n').toStdString();
}

} // namespace
