// Receipt tickets with QR codes: preparing and rendering 100 tickets of the roll template to
// PDF (the QR codes encoded while preparing), next to plain QPainter calls that put the same
// texts, lines and logo on a QPdfWriter and draw QR images made before the clock runs. The
// summary prints the ratio to that baseline.
#include "PdfWriterHeap.h"
#include "QrCode.h"
#include "RatioReporter.h"
#include "Report.h"
#include "ReportTemplate.h"
#include "TicketData.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <benchmark/benchmark.h>

using namespace zelvo;

namespace {

// One ticket fills one page, so this is also the page count of both documents.
constexpr int Tickets = 100;
const QString Portal = QStringLiteral("http://login.example/?code=");
const QString Hotspot = QStringLiteral("Camping am See");

void BM_RollTicketsToPdf(benchmark::State& AState)
{
    Report report;
    report.loadFromResource(QStringLiteral("rollfr3"));
    // QRText ends in a reference to the Ticketcode field, so each ticket gets a QR text of its
    // own; the baseline encodes the same text as Portal + ticketCode(record), for record 7 with
    // the code A7K0007Q.
    report.setVariables(
        {{QStringLiteral("Hotspot"), {Hotspot, false}},
         {QStringLiteral("QRText"), {Portal + QStringLiteral("[TicketDaten.\"Ticketcode\"]"), true}},
         {QStringLiteral("QRCaption"), {QStringLiteral("Zum Verbinden scannen"), false}}});
    bench::TicketData data(Tickets);
    report.addDataSet(&data);
    for (auto _ : AState)
        bench::prepareAndRenderToPdf(report);
}

// The roll template's tickets drawn with plain QPainter calls at its places (margins of 4 mm).
class HandDrawn
{
public:
    // AQrImages is kept by reference: it must outlive this object and hold an image for each of
    // the Tickets records, in record order.
    HandDrawn(QPdfWriter& AWriter, const std::vector<QImage>& AQrImages)
        : FWriter(AWriter), FQrImages(AQrImages), FPainter(&AWriter), FScale(AWriter.resolution() / 25.4)
    {
        Report report;
        report.loadFromResource(QStringLiteral("rollfr3"));
        FLogo.load(report.reportTemplate().findObject(QStringLiteral("Picture1"))->picture->data());
    }

    void draw()
    {
        const QString date = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        for (int record = 0; record < Tickets; ++record) {
            // The painter opened the first page when it was constructed; a break before record 0
            // would leave an empty page in front.
            if (record > 0)
                FWriter.newPage();
            FLogo.render(&FPainter, mm(QRectF(24, 4.5, 40, 23)));
            text(28, 6, 12, true, Hotspot);
            text(34, 5, 9, false, date);
            line(40.5);
            text(42, 4.5, 8, false, QStringLiteral("Ticketcode"));
            text(46.5, 14, 28, true, bench::ticketCode(record), Qt::AlignVCenter);
            text(61.5, 5.5, 11, false, bench::ticketValue(QStringLiteral("Dauer"), record).toString());
            text(67, 5.5, 11, false, bench::ticketValue(QStringLiteral("Geraete"), record).toString());
            text(72.5, 5.5, 11, true, bench::ticketValue(QStringLiteral("Betrag"), record).toString());
            line(79.5);
            const QImage& qr = FQrImages[size_t(record)];
            // Each image pixel becomes 0.75 mm, and the square is centred at 40 mm across, the
            // middle of the 80 mm roll, and 99 mm down. An image 29 pixels wide gives 21.75 mm,
            // from 88.125 to 109.875 mm down; beyond 48 pixels (36 mm) it would reach into the
            // caption at 117 mm.
            const double side = qr.width() * 0.75;
            FPainter.drawImage(mm(QRectF(40 - side / 2, 99 - side / 2, side, side)), qr);
            text(117, 5, 8, false, QStringLiteral("Zum Verbinden scannen"));
        }
        // Finishes the PDF while the writer still exists; nothing can be drawn with this object
        // afterwards.
        FPainter.end();
    }

private:
    QRectF mm(const QRectF& ARect) const
    {
        return QRectF(ARect.x() * FScale, ARect.y() * FScale, ARect.width() * FScale,
                      ARect.height() * FScale);
    }

    // Runs from margin to margin, 4 to 76 mm. The pen is set here each time because text()
    // replaces it.
    void line(double ATop)
    {
        FPainter.setPen(QPen(Qt::black, 0.25 * FScale));
        FPainter.drawLine(QPointF(4, ATop) * FScale, QPointF(76, ATop) * FScale);
    }

    // Every text is centred in the 72 mm between the margins, so callers give only its top and
    // height. AVertical matters where the box is taller than the text, as for the 28 point ticket
    // code in its 14 mm.
    void text(double ATop, double AHeight, double APoints, bool ABold, const QString& AText,
              Qt::Alignment AVertical = Qt::AlignTop)
    {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(APoints);
        font.setBold(ABold);
        FPainter.setFont(font);
        FPainter.setPen(Qt::black);
        FPainter.drawText(mm(QRectF(4, ATop, 72, AHeight)),
                          int(Qt::AlignHCenter | AVertical) | Qt::TextWordWrap, AText);
    }

    QPdfWriter& FWriter;
    const std::vector<QImage>& FQrImages;
    QPainter FPainter;
    QSvgRenderer FLogo;
    double FScale;
};

void BM_PlainPainterRollPdf(benchmark::State& AState)
{
    // Filled once before the loop and only read in the rounds, so the index is the ticket's record
    // and encoding stays out of the measured time.
    std::vector<QImage> qrImages;
    for (int record = 0; record < Tickets; ++record)
        qrImages.push_back(QrSymbol::encode(Portal + bench::ticketCode(record))->image());
    for (auto _ : AState) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            // The layout has to be in place before HandDrawn opens its painter, which starts the
            // first page; later pages from newPage() keep it.
            writer.setPageLayout(QPageLayout(QPageSize(QSizeF(80, 127), QPageSize::Millimeter),
                                             QPageLayout::Portrait, QMarginsF()));
            // The temporary and its painter are gone at the end of this statement, before the
            // writer they draw on.
            HandDrawn(writer, qrImages).draw();
        }
        benchmark::DoNotOptimize(pdf.size());
    }
}

// Without an argument the names are just the function and /real_time, as main passes them to
// PrintRatio.
BENCHMARK(BM_RollTicketsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPainterRollPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Its flags are read before the application object switches to the user's locale.
    benchmark::Initialize(&argc, argv);
    // As the program does: measure and baseline then write their pages with the same heap.
    zelvo::KeepPdfWriterBuffers();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts need the application object, so it is made before the benchmarks draw any text.
    QApplication app(argc, argv);
    zelvo::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has its times only after RunSpecifiedBenchmarks, so the ratio comes last.
    reporter.PrintRatio("report engine vs plain QPainter, 100 roll tickets with QR codes to PDF",
                        "BM_RollTicketsToPdf/real_time", "BM_PlainPainterRollPdf/real_time", 2);
    benchmark::Shutdown();
    return 0;
}
