#pragma once

// The sales journal: every ticket the server sold, kept in the local database
// (table "sales_journal") from the moment its reply arrives, with the state of
// its printing. The counter's proof of what it sold and its way to reprint.
// A purchase whose reply never came is one row of outcome "unknown" without a
// code, so that the operator can check it with the server later.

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

// Whether the server sold what a row stands for. Stored as "sold" and "unknown".
enum class TSaleOutcome : int
{
    Sold,    // one sold ticket, with its code
    Unknown, // a purchase whose reply never came: it may have sold Tickets tickets, or none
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
    TSaleOutcome Outcome = TSaleOutcome::Sold;
    // The tickets the row stands for: 1 for a sold ticket, the count asked for when unknown.
    int Tickets = 1;
};

// One operator's time at the counter, from the login to "Abmelden".
struct TShift
{
    qint64 Id = 0;
    // Local time as in TSale::Sold; Ended is empty while the shift runs.
    QString Started;
    QString Ended;
    QString User;
    QString HotspotId;
    QString LogindataId;
};

// One ticket put on paper again.
struct TReprint
{
    qint64 SaleId = 0;
    QString Reprinted;
    QString User;
    QString LogindataId;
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
    // One more print of each by AUser (login record ALogindataId): its count of
    // reprints grows, it is printed, and the reprint is recorded with the time.
    void AddReprint(const QList<qint64>& AIds, const QString& AUser, const QString& ALogindataId);
    // The sales of the local day ADay, newest first.
    QList<TSale> LoadDay(const QDate& ADay);
    // The sales from AFrom up to but not including ATo (time stamps as in
    // TSale::Sold; an empty ATo is open), newest first.
    QList<TSale> LoadRange(const QString& AFrom, const QString& ATo);
    // The reprints made from AFrom up to but not including ATo, oldest first.
    QList<TReprint> LoadReprints(const QString& AFrom, const QString& ATo);

    // Opens a shift at AShift.Started and gives it its Id.
    void StartShift(TShift& AShift);
    // Closes the shift AId at AEnded.
    void EndShift(qint64 AId, const QString& AEnded);
    // The shifts that started on the local day ADay, oldest first. A shift
    // left open by a program that ended without a log off ends where the next
    // one starts.
    QList<TShift> LoadShifts(const QDate& ADay);

private:
    TSqliteConnection& FConn;
};

} // namespace zelvo
