#pragma once

// The sales journal: every ticket the server sold, kept in the local database
// (table "sales_journal") from the moment its reply arrives, with the state of
// its printing. The counter's proof of what it sold and its way to reprint.

#include <QDate>
#include <QList>
#include <QString>

namespace zelvo {

class TSqliteConnection;

// What became of a sold ticket's paper. Stored as its number.
enum class TPrintState : int
{
    Open = 0,    // written, not yet shown or printed (the program ended before)
    Preview = 1, // shown in the preview, not printed from there
    Printed = 2,
    Failed = 3, // the printer refused it
};

struct TSale
{
    qint64 Id = 0;
    // Local time "yyyy-MM-dd HH:mm:ss.zzz"; sorts as it reads.
    QString Sold;
    QString HotspotId;
    QString LogindataId;
    QString KindKey;
    QString Code;
    int Minutes = 0;
    int Devices = 1;
    // Fixed point with four decimals: 2,50 is 25000.
    qint64 Price = 0;
    TPrintState PrintState = TPrintState::Open;
    int Reprints = 0;
};

class TSalesJournal
{
public:
    explicit TSalesJournal(TSqliteConnection& AConn) : FConn(AConn) {}

    // The time stamp of a sale made now.
    static QString Now();

    // Writes the tickets of one purchase in one transaction, all or none, and
    // gives each its Id. Raises ESqliteError when the journal cannot take them.
    void Write(QList<TSale>& ASales);
    void SetPrintState(const QList<qint64>& AIds, TPrintState AState);
    // One more print of each: its count of reprints grows and it is printed.
    void AddReprint(const QList<qint64>& AIds);
    // The sales of the local day ADay, newest first.
    QList<TSale> LoadDay(const QDate& ADay);

private:
    TSqliteConnection& FConn;
};

} // namespace zelvo
