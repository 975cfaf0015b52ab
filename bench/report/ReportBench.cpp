// The report engine against drawing by hand: preparing and rendering 10 and 100 tickets of the
// standard template to PDF, next to plain QPainter calls that put the same texts, frames, line
// and logo on a QPdfWriter. The summary prints each as a ratio to its baseline.
#include "PdfWriterHeap.h"
#include "RatioReporter.h"
#include "Report.h"
#include "ReportTemplate.h"
#include "TicketData.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace zelvo;

namespace {

// Within 10 mm margins (277 - 62 - 6) / 23 leaves room for 9 whole tickets on the first page, and
// (277 - 6) / 23 for 11 on each later one. draw() pages by these counts, so they change with the
// template's band heights.
constexpr int TicketsPerFirstPage = 9; // title 62 mm, footer 6 mm, tickets 23 mm on 277 mm
constexpr int TicketsPerPage = 11;

// Template and data set are set up once before the loop, so a round times preparing and exporting
// a report that is reused.
void BM_ReportToPdf(benchmark::State& AState)
{
    const int tickets = int(AState.range(0));
    Report report;
    report.loadFromResource(QStringLiteral("standardfr3"));
    bench::TicketData data(tickets);
    report.addDataSet(&data);
    for (auto _ : AState)
        bench::prepareAndRenderToPdf(report);
}

// The same page drawn with plain QPainter calls at the template's places.
class HandDrawn
{
public:
    // FScale is device units per millimetre: at 1200 dpi about 47.2, so 10 mm become about 472
    // units. Constructing FPainter starts the first page, so the page layout must be set on
    // AWriter before.
    explicit HandDrawn(QPdfWriter& AWriter)
        : FWriter(AWriter), FPainter(&AWriter), FScale(AWriter.resolution() / 25.4)
    {
        Report report;
        report.loadFromResource(QStringLiteral("standardfr3"));
        // The SVG is parsed here, so the local report may go when the constructor ends.
        FLogo.load(report.reportTemplate().findObject(QStringLiteral("Picture1"))->picture->data());
    }

    // Ends the painter when done, so an instance draws one document only.
    void draw(int ATickets)
    {
        // Rounds the tickets left after the first page up to whole pages: 10 tickets give 1 + 11 /
        // 11 = 2 pages, 100 give 1 + 101 / 11 = 10. The total is needed before drawing because
        // each footer names it.
        const int pages = ATickets <= TicketsPerFirstPage
                              ? 1
                              : 1 + (ATickets - TicketsPerFirstPage + TicketsPerPage - 1) / TicketsPerPage;
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        int record = 0;
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                FWriter.newPage();
            double top = 10;
            if (page == 1) {
                FLogo.render(&FPainter, mm(QRectF(70, 12, 66, 38)));
                text(QRectF(21, 56.3, 63, 9), 16, Qt::AlignLeft, QStringLiteral("Zelvo Ticket(s)"));
                text(QRectF(168.5, 57.8, 21, 5), 10, Qt::AlignRight, date);
                FPainter.setPen(pen());
                FPainter.drawLine(mm(QPointF(21, 64)), mm(QPointF(189, 64)));
                top = 72;
            }
            const int perPage = page == 1 ? TicketsPerFirstPage : TicketsPerPage;
            // record runs on across the pages while i counts the places on one: of 100 tickets, 9
            // + 8 * 11 = 97 fill nine pages and the tenth gets 3.
            for (int i = 0; i < perPage && record < ATickets; ++i, ++record, top += 23) {
                // text() leaves a pen of default width behind, so the frame's pen is set anew for
                // each ticket.
                FPainter.setPen(pen());
                FPainter.drawRect(mm(QRectF(19, top + 1, 172, 20)));
                text(QRectF(20, top + 2, 21, 5), 7, Qt::AlignLeft, QStringLiteral("Ticketcode"));
                text(QRectF(40.4, top + 4.9, 55, 14), 30, Qt::AlignLeft | Qt::AlignVCenter,
                     bench::ticketCode(record));
                text(QRectF(109, top + 2.2, 48, 5), 10, Qt::AlignLeft,
                     bench::ticketValue(QStringLiteral("Dauer"), record).toString());
                text(QRectF(109, top + 8.9, 48, 5), 10, Qt::AlignLeft,
                     bench::ticketValue(QStringLiteral("Geraete"), record).toString());
                text(QRectF(108.9, top + 15.4, 48, 5), 10, Qt::AlignLeft,
                     bench::ticketValue(QStringLiteral("Betrag"), record).toString());
            }
            text(QRectF(94, 282, 54, 5), 10, Qt::AlignLeft,
                 QStringLiteral("Seite %1 von %2").arg(page).arg(pages));
        }
        FPainter.end();
    }

private:
    QRectF mm(const QRectF& ARect) const
    {
        return QRectF(ARect.x() * FScale, ARect.y() * FScale, ARect.width() * FScale,
                      ARect.height() * FScale);
    }
    QPointF mm(const QPointF& APoint) const { return APoint * FScale; }
    QPen pen() const { return QPen(Qt::black, 0.25 * FScale); }

    void text(const QRectF& ARect, double APoints, Qt::Alignment AAlignment, const QString& AText)
    {
        QFont font(QStringLiteral("Arial"));
        // The painter scales point sizes by the writer's resolution itself, so FScale is not
        // applied here.
        font.setPointSizeF(APoints);
        FPainter.setFont(font);
        FPainter.setPen(Qt::black);
        FPainter.drawText(mm(ARect), int(AAlignment) | Qt::TextWordWrap, AText);
    }

    QPdfWriter& FWriter;
    QPainter FPainter;
    QSvgRenderer FLogo;
    double FScale;
};

void BM_PlainPainterPdf(benchmark::State& AState)
{
    const int tickets = int(AState.range(0));
    for (auto _ : AState) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            // With no margins the origin is the sheet's corner, from which HandDrawn measures its
            // places.
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            HandDrawn(writer).draw(tickets);
        }
        benchmark::DoNotOptimize(pdf.size());
    }
}

// Function name, argument and UseRealTime make up names such as BM_ReportToPdf/10/real_time, by
// which main asks for the ratios; change them together.
BENCHMARK(BM_ReportToPdf)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterPdf)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Its flags are read before the application object switches to the user's locale.
    benchmark::Initialize(&argc, argv);
    // As the program does: measure and baseline then write their pages with the same heap.
    zelvo::KeepPdfWriterBuffers();
    // A platform chosen by the user stays. The variable must be set before QApplication, which
    // picks its platform plugin on construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zelvo::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("report engine vs plain QPainter, 10 tickets to PDF", "BM_ReportToPdf/10/real_time",
                        "BM_PlainPainterPdf/10/real_time");
    reporter.PrintRatio("report engine vs plain QPainter, 100 tickets to PDF", "BM_ReportToPdf/100/real_time",
                        "BM_PlainPainterPdf/100/real_time", 1.2);
    benchmark::Shutdown();
    return 0;
}
