/*
 * Keeps sales, their reprints and the operators' shifts in the local database, through prepared
 * statements on the connection it is given. That connection is held by reference and must outlive
 * the journal. The writes that take a list run in one TSqliteTransaction, so a failure leaves none
 * of their rows behind. Times are stored as text, and the range queries rely on that text sorting
 * in time order. The ids handed out by Write and StartShift are what later calls use to name a
 * sale or a shift.
 */
#include "SalesJournal.h"

#include "SqliteDb.h"

#include <QDateTime>

namespace zelvo {

namespace {

// Every field is zero-padded and the largest unit comes first, so comparing two stamps as text
// compares them in time. A changed format would no longer sort correctly against the rows already
// stored.
const QString KStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString KOutcomeSold = QStringLiteral("sold");
// LoadRange takes any other text for sold, so changing this word would turn stored unknown rows
// into sold ones.
const QString KOutcomeUnknown = QStringLiteral("unknown");

// Runs AUpdate for every id in one transaction: ?1 is AState, ?2 the id.
void UpdateEach(TSqliteConnection& AConn, const QString& AUpdate, const QList<qint64>& AIds,
                TPrintState AState)
{
    // An empty list returns before the transaction takes the write lock.
    if (AIds.isEmpty())
        return;
    // Declared before the statement, so that on an exception the statement is finalised first and
    // the rollback follows.
    TSqliteTransaction transaction(AConn);
    TSqliteStatement update(AConn, AUpdate);
    for (const qint64 id : AIds) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes before the binds; on the first pass it does nothing.
        update.Reset();
        update.Bind(1, static_cast<int>(AState));
        update.Bind(2, id);
        update.Execute();
    }
    transaction.Commit();
}

} // namespace

QString TSalesJournal::Now()
{
    return QDateTime::currentDateTime().toString(KStamp);
}

void TSalesJournal::Write(QList<TSale>& ASales)
{
    if (ASales.isEmpty())
        return;
    TSqliteTransaction transaction(FConn);
    TSqliteStatement insert(
        FConn, QStringLiteral("insert into sales_journal (sold, hotspot_id, logindata_id, kind_key, code, "
                              "minutes, devices, price, print_state, reprints, outcome, tickets) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QList<qint64> ids;
    for (const TSale& sale : ASales) {
        insert.Reset();
        insert.BindText(1, sale.Sold);
        insert.BindText(2, sale.HotspotId);
        insert.BindText(3, sale.LogindataId);
        insert.BindText(4, sale.KindKey);
        insert.BindText(5, sale.Code);
        insert.Bind(6, sale.Minutes);
        insert.Bind(7, sale.Devices);
        insert.Bind(8, sale.Price);
        insert.Bind(9, static_cast<int>(sale.PrintState));
        insert.Bind(10, sale.Reprints);
        insert.BindText(11, sale.Outcome == TSaleOutcome::Unknown ? KOutcomeUnknown : KOutcomeSold);
        insert.Bind(12, sale.Tickets);
        insert.Execute();
        // The connection remembers only its latest insert, so the rowid has to be read before the
        // next one runs.
        ids.append(FConn.LastInsertRowId());
    }
    transaction.Commit();
    // The ids belong to the sales only once they are stored.
    for (qsizetype i = 0; i < ASales.size(); ++i)
        ASales[i].Id = ids[i];
}

// All ids get the same state, and the count of reprints stays as it is. An id without a row
// changes nothing and raises no error.
void TSalesJournal::SetPrintState(const QList<qint64>& AIds, TPrintState AState)
{
    UpdateEach(FConn, QStringLiteral("update sales_journal set print_state = ?1 where id = ?2"), AIds,
               AState);
}

void TSalesJournal::AddReprint(const QList<qint64>& AIds, const QString& AUser, const QString& ALogindataId)
{
    if (AIds.isEmpty())
        return;
    // Taken once, so that all tickets of one call carry the same reprint time.
    const QString now = Now();
    TSqliteTransaction transaction(FConn);
    TSqliteStatement update(
        FConn,
        QStringLiteral("update sales_journal set reprints = reprints + 1, print_state = ?1 where id = ?2"));
    TSqliteStatement record(FConn, QStringLiteral("insert into sales_reprint (sale_id, reprinted, user, "
                                                  "logindata_id) values (?, ?, ?, ?)"));
    // Count and record change together for each id. An id listed twice counts as two reprints: the
    // count grows by 2 and two records are written.
    for (const qint64 id : AIds) {
        update.Reset();
        update.Bind(1, static_cast<int>(TPrintState::Printed));
        update.Bind(2, id);
        update.Execute();
        record.Reset();
        record.Bind(1, id);
        record.BindText(2, now);
        record.BindText(3, AUser);
        record.BindText(4, ALogindataId);
        record.Execute();
    }
    transaction.Commit();
}

QList<TSale> TSalesJournal::LoadDay(const QDate& ADay)
{
    // A bare date sorts before every stamp of that day. For 2024-05-01 the range runs from
    // "2024-05-01" to "2024-05-02": "2024-05-01 23:59:59.999" is inside, "2024-05-02 00:00:00.000"
    // is not.
    return LoadRange(ADay.toString(Qt::ISODate), ADay.addDays(1).toString(Qt::ISODate));
}

QList<TSale> TSalesJournal::LoadRange(const QString& AFrom, const QString& ATo)
{
    // The column order must match the indexes read below. The id decides the order of sales that
    // share one stamp.
    TSqliteStatement select(
        FConn, QStringLiteral("select id, sold, hotspot_id, logindata_id, kind_key, code, minutes, devices, "
                              "price, print_state, reprints, outcome, tickets from sales_journal "
                              "where sold >= ?1 and (?2 = '' or sold < ?2) order by sold desc, id desc"));
    select.BindText(1, AFrom);
    // BindText binds even a null string as empty text. A NULL here would make both tests on ?2
    // NULL, and no row would be found.
    select.BindText(2, ATo);
    QList<TSale> sales;
    while (select.Step()) {
        TSale& sale = sales.emplace_back();
        sale.Id = select.ColumnInt64(0);
        sale.Sold = select.ColumnText(1);
        sale.HotspotId = select.ColumnText(2);
        sale.LogindataId = select.ColumnText(3);
        sale.KindKey = select.ColumnText(4);
        sale.Code = select.ColumnText(5);
        sale.Minutes = static_cast<int>(select.ColumnInt64(6));
        sale.Devices = static_cast<int>(select.ColumnInt64(7));
        sale.Price = select.ColumnInt64(8);
        const qint64 state = select.ColumnInt64(9);
        // A stored number without an enumerator, such as 7, loads as Open instead of being cast to
        // an invalid state.
        sale.PrintState = state >= 0 && state <= static_cast<int>(TPrintState::Failed)
                              ? static_cast<TPrintState>(state)
                              : TPrintState::Open;
        sale.Reprints = static_cast<int>(select.ColumnInt64(10));
        sale.Outcome = select.ColumnText(11) == KOutcomeUnknown ? TSaleOutcome::Unknown : TSaleOutcome::Sold;
        sale.Tickets = static_cast<int>(select.ColumnInt64(12));
    }
    return sales;
}

QList<TReprint> TSalesJournal::LoadReprints(const QString& AFrom, const QString& ATo)
{
    TSqliteStatement select(FConn, QStringLiteral("select sale_id, reprinted, user, logindata_id from "
                                                  "sales_reprint where reprinted >= ?1 and (?2 = '' or "
                                                  "reprinted < ?2) order by reprinted, id"));
    select.BindText(1, AFrom);
    select.BindText(2, ATo);
    QList<TReprint> reprints;
    // The braces fill TReprint by position, so the select must name its columns in the order of
    // the struct's fields.
    while (select.Step())
        reprints.append(
            {select.ColumnInt64(0), select.ColumnText(1), select.ColumnText(2), select.ColumnText(3)});
    return reprints;
}

void TSalesJournal::StartShift(TShift& AShift)
{
    // The column "ended" is left out and stays null, which is how LoadShifts recognises an open
    // shift.
    TSqliteStatement insert(FConn, QStringLiteral("insert into shift (started, user, hotspot_id, "
                                                  "logindata_id) values (?, ?, ?, ?)"));
    insert.BindText(1, AShift.Started);
    insert.BindText(2, AShift.User);
    insert.BindText(3, AShift.HotspotId);
    insert.BindText(4, AShift.LogindataId);
    insert.Execute();
    AShift.Id = FConn.LastInsertRowId();
}

void TSalesJournal::EndShift(qint64 AId, const QString& AEnded)
{
    TSqliteStatement update(FConn, QStringLiteral("update shift set ended = ? where id = ?"));
    update.BindText(1, AEnded);
    update.Bind(2, AId);
    update.Execute();
}

QList<TShift> TSalesJournal::LoadShifts(const QDate& ADay)
{
    // The next shift's start, of whatever day, closes one left open.
    TSqliteStatement select(
        FConn, QStringLiteral("select id, started, coalesce(ended, (select min(n.started) from shift n "
                              "where n.started > s.started), ''), user, hotspot_id, logindata_id "
                              "from shift s where started >= ? and started < ? order by started, id"));
    // A shift opened on Monday at 08:00 and never ended, followed by one on Tuesday at 07:30,
    // loads with Tuesday 07:30 as its end. If no later shift exists, the end is empty.
    select.BindText(1, ADay.toString(Qt::ISODate));
    select.BindText(2, ADay.addDays(1).toString(Qt::ISODate));
    QList<TShift> shifts;
    while (select.Step())
        shifts.append({select.ColumnInt64(0), select.ColumnText(1), select.ColumnText(2),
                       select.ColumnText(3), select.ColumnText(4), select.ColumnText(5)});
    return shifts;
}

} // namespace zelvo
