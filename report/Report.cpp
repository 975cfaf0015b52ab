/*
 * Reads a template, has it laid out into pages by prepare(), and shares those pages with a preview
 * or paints them to a printer or a PDF. Output works from FPrepared, not from the template, so
 * prepare() must run first, and again after a change to the template, the variables or the data.
 * Printing and PDF export set up their own device and then meet in paintPages(). Failures leave as
 * exceptions.
 */
#include "Report.h"

#include "OrvelUtils.h"
#include "PdfWriterHeap.h"
#include "PrinterPage.h"
#include "PrinterQueue.h"
#include "ReportError.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "ReportXml.h"
#include "UserDataSet.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace zelvo {

namespace {

// Qt describes a paper size upright and turns it by the orientation: a page of 200 x 80 mm becomes
// 80 x 200 mm in landscape, a square one stays portrait. ExactMatch keeps Qt from swapping in a
// standard size that is merely close, and the empty margins put the origin at the paper's corner.
QPageLayout pageLayoutOf(const ReportPage& APage)
{
    const QSizeF portrait(std::min(APage.width, APage.height), std::max(APage.width, APage.height));
    const auto orientation = APage.width > APage.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       orientation, QMarginsF(), QPageLayout::Millimeter);
}

// Throws when the queue would hold or drop a job; a printer whose queue is not found passes, as
// queueState() then reports no refusal. The queue's own message goes only into the first of the
// two texts.
void refuseUnreadyQueue(const QString& APrinter)
{
    const TQueueState queue = queueState(APrinter);
    if (queue.refusal == TQueueRefusal::None)
        return;
    const bool stopped = queue.refusal == TQueueRefusal::Stopped;
    const QString said = queue.message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(queue.message);
    throw EPrinterRefusal(
        QStringLiteral("Report.Print: the printer \"%1\" %2%3")
            .arg(APrinter, stopped ? QStringLiteral("is stopped") : QStringLiteral("does not accept jobs"),
                 said),
        QStringLiteral("Der Drucker „%1“ %2.")
            .arg(APrinter,
                 stopped ? QStringLiteral("ist angehalten") : QStringLiteral("nimmt keine Aufträge an")));
}

} // namespace

Report::Report(QObject* AParent) : QObject(AParent) {}

Report::~Report() = default;

// Pages prepared from the former template stay in FPrepared, and can still be printed, until
// prepare() runs again.
void Report::setReportTemplate(ReportTemplate ATemplate)
{
    FTemplate = std::move(ATemplate);
    emit templateChanged();
}

// The template is read completely before setReportTemplate() is called, so an exception from the
// reader leaves before FTemplate is touched.
void Report::loadFromStream(QIODevice& ADevice)
{
    setReportTemplate(readReportTemplate(ADevice));
}

void Report::loadFromFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Report.LoadFromFile: \"%1\" cannot be opened (%2)")
                               .arg(AFileName, file.errorString()));
    // The reader sees only a device, so the file name is added to its message here.
    try {
        loadFromStream(file);
    } catch (const EReportError& e) {
        throw EReportError(e.message() + QStringLiteral(" in \"%1\"").arg(AFileName));
    }
}

void Report::loadFromResource(const QString& AName)
{
    // The prefix makes it a Qt resource path: "standardfr3" is opened as ":/standardfr3".
    QFile resource(QStringLiteral(":/") + AName);
    if (!resource.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Report.LoadFromResource: resource \"%1\" not found").arg(AName));
    loadFromStream(resource);
}

void Report::saveToFile(const QString& AFileName) const
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(
            QStringLiteral("Report.Save: \"%1\" cannot be written (%2)").arg(AFileName, file.errorString()));
    // If writing throws here, the file goes out of scope without commit() and QSaveFile discards
    // what was written.
    writeReportTemplate(FTemplate, file);
    if (!file.commit())
        throw EReportError(
            QStringLiteral("Report.Save: \"%1\" cannot be written (%2)").arg(AFileName, file.errorString()));
}

void Report::clear()
{
    setReportTemplate(ReportTemplate());
}

// Adding the same data set twice has no effect, but two different ones may share a name;
// findDataSet() then returns the one added first.
void Report::addDataSet(UserDataSet* ADataSet)
{
    ZASSERT(ADataSet);
    if (!FDataSets.contains(ADataSet))
        FDataSets.append(ADataSet);
}

void Report::removeDataSet(UserDataSet* ADataSet)
{
    FDataSets.removeAll(ADataSet);
}

UserDataSet* Report::findDataSet(const QString& AName) const
{
    for (UserDataSet* dataSet : FDataSets)
        if (dataSet->name().compare(AName, Qt::CaseInsensitive) == 0)
            return dataSet;
    return nullptr;
}

// A new preview gets the current pages at once, or null when nothing is prepared. The preview set
// before is not told and keeps what it was given.
void Report::setPreview(ReportPreview* APreview)
{
    FPreview = APreview;
    if (FPreview)
        FPreview->setPreparedReport(FPrepared);
}

ReportPreview* Report::preview() const
{
    return FPreview;
}

void Report::prepare()
{
    // The old pages go first, from the preview too: if prepareReport() throws, no outdated pages
    // are left to be shown or printed.
    FPrepared.reset();
    if (FPreview)
        FPreview->setPreparedReport(nullptr);
    FPrepared = std::make_shared<const PreparedReport>(prepareReport(
        FTemplate, [this](const QString& AName) { return findDataSet(AName); }, QDateTime::currentDateTime(),
        FVariables));
    if (FPreview)
        FPreview->setPreparedReport(FPrepared);
    emit prepared();
}

int Report::preparedPageCount() const
{
    return FPrepared ? int(FPrepared->pages.size()) : 0;
}

// A prepared report without pages, as an empty template gives, is refused just like one that was
// not prepared at all.
const PreparedReport& Report::requirePages(const char* AOperation) const
{
    if (!FPrepared || FPrepared->pages.empty())
        throw EReportError(QStringLiteral("%1: there are no prepared pages").arg(QLatin1String(AOperation)));
    return *FPrepared;
}

void Report::paintPages(QPagedPaintDevice& ADevice, const char* AOperation) const
{
    const PreparedReport& report = requirePages(AOperation);
    const QString operation = QLatin1String(AOperation);
    // However the job ends, the memory it took goes back; declared first, it goes after the painter.
    const TPrintJobHeap heap;
    QPainter painter;
    if (!painter.begin(&ADevice))
        throw EReportError(QStringLiteral("%1: the output cannot be opened").arg(operation));
    const MmScale scale = MmScale::of(ADevice);
    // Beginning the painter already opens the first page, so newPage() is called only from the
    // second on: three pages take two calls.
    for (size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0 && !ADevice.newPage()) {
            painter.end();
            throw EReportError(QStringLiteral("%1: page %2 cannot be started").arg(operation).arg(i + 1));
        }
        renderPage(painter, report.pages[i], scale);
    }
    // The end of painting is checked as well, since a device may fail only when it finishes its
    // output.
    if (!painter.end())
        throw EReportError(QStringLiteral("%1: the output cannot be finished").arg(operation));
}

void Report::print()
{
    // Checked before the printer is looked up, so that missing pages are reported as such and not
    // as a printer problem.
    requirePages("Report.Print");
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull())
        throw EReportError(QStringLiteral("Report.Print: no default printer"));
    QPrinter printer(printerInfo, QPrinter::HighResolution);
    if (!printer.isValid())
        throw EReportError(
            QStringLiteral("Report.Print: the printer \"%1\" cannot be used").arg(printerInfo.printerName()));
    print(printer);
}

void Report::print(QPrinter& APrinter)
{
    // The page comes from the prepared report, not the template: on roll paper its height is known
    // only after the layout.
    const ReportPage& page = requirePages("Report.Print").page;
    // Painting from the paper's corner puts every object where the template puts it on paper;
    // what lies in the printer's unprintable margins is clipped by the printer, not refused.
    APrinter.setFullPage(true);
    const QPrinterInfo printerInfo(APrinter);
    // Output to a file has no printer to ask. It is passed on as taking custom sizes and naming
    // none, which gives a page of exactly the template's size.
    const bool native = APrinter.outputFormat() == QPrinter::NativeFormat && !printerInfo.isNull();
    const PrinterPage paper =
        printerPageFor(page, native ? printerInfo.supportedPageSizes() : QList<QPageSize>(),
                       !native || printerInfo.supportsCustomPageSizes());
    const auto sizeText = [](const QPageSize& ASize) {
        const QSizeF mm = ASize.size(QPageSize::Millimeter);
        return QStringLiteral("%1 (%2 x %3 mm)")
            .arg(ASize.name())
            .arg(mm.width(), 0, 'f', 0)
            .arg(mm.height(), 0, 'f', 0);
    };
    if (!paper.exact)
        LogI(QStringLiteral("Report.Print: the printer \"%1\" has no page of %2 x %3 mm; it prints on its "
                            "nearest page, %4")
                 .arg(APrinter.printerName())
                 .arg(page.width)
                 .arg(page.height)
                 .arg(sizeText(paper.size)));
    // Orientation and size must be set before paintPages() begins the painter, which opens the
    // first page with them.
    APrinter.setPageOrientation(paper.orientation);
    // A size the printer does not take is logged and printing goes on with the page it kept.
    if (!APrinter.setPageSize(paper.size))
        LogI(QStringLiteral("Report.Print: the printer \"%1\" does not take the page %2; it prints on %3")
                 .arg(APrinter.printerName(), sizeText(paper.size),
                      sizeText(APrinter.pageLayout().pageSize())));
    if (APrinter.docName().isEmpty())
        APrinter.setDocName(objectName().isEmpty() ? QStringLiteral("Zelvo") : objectName());
    // Asked before painting starts, so a queue that is not ready gets no job at all.
    if (native)
        refuseUnreadyQueue(APrinter.printerName());
    paintPages(APrinter, "Report.Print");
    if (native) {
        // Read right after painting, because it tells only of the latest job.
        const QString failure = lastSubmissionError(APrinter.printerName());
        if (!failure.isEmpty())
            throw EPrinterRefusal(QStringLiteral("Report.Print: the printer \"%1\" refused the job: %2")
                                      .arg(APrinter.printerName(), failure),
                                  QStringLiteral("Der Drucker „%1“ hat den Auftrag abgelehnt (%2).")
                                      .arg(APrinter.printerName(), failure));
    }
    if (APrinter.printerState() == QPrinter::Error || APrinter.printerState() == QPrinter::Aborted)
        throw EReportError(
            QStringLiteral("Report.Print: the printer \"%1\" reported an error").arg(APrinter.printerName()));
}

void Report::exportPdf(const QString& AFileName)
{
    // Without pages it stops here, before any file is opened.
    requirePages("Report.ExportPdf");
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Report.ExportPdf: \"%1\" cannot be written (%2)")
                               .arg(AFileName, file.errorString()));
    // An exception in here skips commit(), so a PDF that was at the file's place before stays as
    // it was.
    exportPdf(file);
    if (!file.commit())
        throw EReportError(QStringLiteral("Report.ExportPdf: \"%1\" cannot be written (%2)")
                               .arg(AFileName, file.errorString()));
}

void Report::exportPdf(QIODevice& ADevice)
{
    QPdfWriter writer(&ADevice);
    writer.setCreator(QStringLiteral("Zelvo"));
    writer.setTitle(objectName());
    // The page size must stand before painting begins, as the first page is opened with it.
    if (!writer.setPageLayout(pageLayoutOf(requirePages("Report.ExportPdf").page)))
        throw EReportError(QStringLiteral("Report.ExportPdf: the page size cannot be set"));
    paintPages(writer, "Report.ExportPdf");
}

} // namespace zelvo
