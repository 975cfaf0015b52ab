/*
 * Keeps sales in the table sales_journal. Write stores a list and puts the new row ids into it;
 * SetPrintState and AddReprint later address the rows by those ids, and LoadDay reads one day
 * back. Each writing call has its own transaction, so its list takes effect as a whole or not at
 * all. The choice of a day rests on the time being stored as text that sorts in order of time.
 */
#include "SalesJournal.h"

#include "SqliteDb.h"

#include <QDateTime>

namespace zelvo {

namespace {

// Fixed widths with the largest unit first make text order equal time order, which LoadDay needs
// for its range and its sorting.
const QString KStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// Runs AUpdate for every id in one transaction: ?1 is AState, ?2 the id.
void UpdateEach(TSqliteConnection& AConn, const QString& AUpdate, const QList<qint64>& AIds,
                TPrintState AState)
{
    // An empty list opens no transaction.
    if (AIds.isEmpty())
        return;
    TSqliteTransaction transaction(AConn);
    TSqliteStatement update(AConn, AUpdate);
    for (const qint64 id : AIds) {
        update.Reset();
        // The state is stored as its number, so renumbering TPrintState would change the meaning
        // of rows already written.
        update.Bind(1, static_cast<int>(AState));
        update.Bind(2, id);
        update.Execute();
    }
    transaction.Commit();
}

} // namespace

// Local time, so the days that LoadDay selects are local days too.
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
                              "minutes, devices, price, print_state, reprints) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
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
        insert.Execute();
        // Has to be read right after its own insert, since the next one replaces it. The list thus
        // keeps the order of ASales.
        ids.append(FConn.LastInsertRowId());
    }
    transaction.Commit();
    // The ids belong to the sales only once they are stored.
    for (qsizetype i = 0; i < ASales.size(); ++i)
        ASales[i].Id = ids[i];
}

void TSalesJournal::SetPrintState(const QList<qint64>& AIds, TPrintState AState)
{
    UpdateEach(FConn, QStringLiteral("update sales_journal set print_state = ?1 where id = ?2"), AIds,
               AState);
}

// The database itself adds the one, so no earlier value has to be read first. An id listed twice
// is counted twice.
void TSalesJournal::AddReprint(const QList<qint64>& AIds)
{
    UpdateEach(
        FConn,
        QStringLiteral("update sales_journal set reprints = reprints + 1, print_state = ?1 where id = ?2"),
        AIds, TPrintState::Printed);
}

QList<TSale> TSalesJournal::LoadDay(const QDate& ADay)
{
    TSqliteStatement select(
        FConn, QStringLiteral("select id, sold, hotspot_id, logindata_id, kind_key, code, minutes, devices, "
                              "price, print_state, reprints from sales_journal "
                              "where sold >= ? and sold < ? order by sold desc, id desc"));
    // The range includes its start and excludes its end. For 5 March 2024 the bounds are
    // "2024-03-05" and "2024-03-06": "2024-03-05 00:00:00.000" sorts after the first because it is
    // longer, and "2024-03-05 23:59:59.999" sorts before the second.
    select.BindText(1, ADay.toString(Qt::ISODate));
    select.BindText(2, ADay.addDays(1).toString(Qt::ISODate));
    QList<TSale> sales;
    while (select.Step()) {
        TSale& sale = sales.emplace_back();
        // The numbers follow the column order of the select above, so both have to be changed
        // together.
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
        // A number outside the enum is read as Open. The test relies on Failed being the highest
        // value of TPrintState.
        sale.PrintState = state >= 0 && state <= static_cast<int>(TPrintState::Failed)
                              ? static_cast<TPrintState>(state)
                              : TPrintState::Open;
        sale.Reprints = static_cast<int>(select.ColumnInt64(10));
    }
    return sales;
}

} // namespace zelvo
