#pragma once

// The tickets the report benchmarks print, and the report's part of a measured round: the same
// codes, durations, devices and prices whichever template lays them out.

#include "Report.h"
#include "UserDataSet.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <benchmark/benchmark.h>

namespace zelvo::bench {

inline QString ticketCode(int ARecord)
{
    return QStringLiteral("A7K%1Q").arg(ARecord, 4, 10, QLatin1Char('0'));
}

inline QVariant ticketValue(const QString& AField, int ARecord)
{
    if (AField == u"Ticketcode")
        return ticketCode(ARecord);
    if (AField == u"Dauer")
        return QStringLiteral("60 minuten");
    if (AField == u"Geraete")
        return QStringLiteral("1 Gerät");
    if (AField == u"Nachdruck")
        return QString();
    return QStringLiteral("2,50 €");
}

// The data set "TicketDaten" with ACount tickets.
class TicketData : public UserDataSet
{
public:
    explicit TicketData(int ACount)
        : UserDataSet(QStringLiteral("TicketDaten"),
                      {QStringLiteral("Ticketcode"), QStringLiteral("Dauer"), QStringLiteral("Geraete"),
                       QStringLiteral("Betrag"), QStringLiteral("Nachdruck")})
    {
        setRecordCount(ACount);
        setValueCallback(ticketValue);
    }
};

// One measured round of the engine: prepare AReport and render it to a PDF in memory.
inline void prepareAndRenderToPdf(Report& AReport)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    AReport.prepare();
    AReport.exportPdf(buffer);
    benchmark::DoNotOptimize(pdf.size());
}

} // namespace zelvo::bench
