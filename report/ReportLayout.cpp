/*
 * Lays out a template in two passes and yields pages whose objects carry final text and positions.
 * Layout first assigns each placed band a page, a top edge and a record, without expanding any
 * text. Only then is the page count known, which TOTALPAGES needs even on the first page.
 * prepareReport next walks the placements, selects each record in its data set and expands the
 * objects of the band. place() must run once, before pageCount() and pageHeight() are read.
 */
#include "PreparedReport.h"
#include "QrCode.h"
#include "ReportError.h"
#include "ReportExpression.h"
#include "UserDataSet.h"

#include <limits>

namespace zelvo {

namespace {

// One band at one spot. The band belongs to the template, the page is 0-based, top is measured
// from the page's upper edge, and record is -1 where no record is selected.
struct Placement
{
    const ReportBand* band;
    int page;
    double top;
    int record;
};

class Layout
{
public:
    // Keeps references to both arguments, so they must outlive the layout.
    Layout(const ReportTemplate& ATemplate, const std::function<UserDataSet*(const QString&)>& AFindDataSet)
        : FTemplate(ATemplate), FFindDataSet(AFindDataSet)
    {
        const ReportPage& page = ATemplate.page;
        for (const ReportBand& band : ATemplate.bands)
            if (band.kind == ReportBand::Kind::PageFooter && !FFooter)
                FFooter = &band;
        FTop = page.marginTop;
        // Roll paper has no lower limit until its bands are placed. On sheets the first footer's
        // height is reserved: height 297, bottom margin 10 and footer 12 leave bands room down to
        // 275.
        FBottom = page.roll ? std::numeric_limits<double>::infinity()
                            : page.height - page.marginBottom - (FFooter ? FFooter->height : 0);
        FCursor = FTop;
        FContentBottom = FTop;
    }

    // First pass: where every band goes.
    std::vector<Placement> place()
    {
        for (const ReportBand& band : FTemplate.bands) {
            if (band.kind == ReportBand::Kind::ReportTitle) {
                add(band, -1);
            } else if (band.kind == ReportBand::Kind::MasterData) {
                UserDataSet* dataSet = dataSetOf(band);
                // A band without a data set is placed once. A data set with no records places
                // nothing, yet the first page still exists.
                const int count = dataSet ? dataSet->recordCount() : 1;
                for (int record = 0; record < count; ++record)
                    add(band, dataSet ? record : -1);
            }
        }
        // Roll pages share the height of the fullest one. With top margin 5, a title of 20 and two
        // records of 60, the pages end at 85 and 65, so the footer starts at 85 on both.
        if (FTemplate.page.roll)
            FBottom = FContentBottom;
        // Footers wait until the last page number and the roll's bottom are settled. They end the
        // list, which is therefore not in page order.
        if (FFooter)
            for (int page = 0; page <= FPage; ++page)
                FPlacements.push_back({FFooter, page, FBottom, -1});
        return std::move(FPlacements);
    }

    int pageCount() const { return FPage + 1; }

    // The height of every page: the template's, or on roll paper what the pages hold.
    double pageHeight() const
    {
        const ReportPage& page = FTemplate.page;
        if (!page.roll)
            return page.height;
        return FBottom + (FFooter ? FFooter->height : 0) + page.marginBottom;
    }

    // Both passes look the data set up here. Null means the band names none, while a name that
    // cannot be found throws.
    UserDataSet* dataSetOf(const ReportBand& ABand) const
    {
        if (ABand.dataSetName.isEmpty())
            return nullptr;
        UserDataSet* dataSet = FFindDataSet ? FFindDataSet(ABand.dataSetName) : nullptr;
        if (!dataSet)
            throw ETemplateError(
                QStringLiteral("Report.Prepare: the data set \"%1\" of the band %2 is not known")
                    .arg(ABand.dataSetName, ABand.name),
                QStringLiteral("der Bereich „%1“ liest die unbekannte Datenquelle „%2“")
                    .arg(ABand.name, ABand.dataSetName));
        return dataSet;
    }

private:
    void add(const ReportBand& ABand, int ARecord)
    {
        // A band taller than a whole page still goes on a page of its own rather than nowhere.
        const bool pageHasBands = FCursor > FTop;
        const bool isRecord = ABand.kind == ReportBand::Kind::MasterData;
        // Roll paper breaks before a second record whatever the height, so a title shares the page
        // with the first one. Sheets break by height, and the tiny tolerance keeps rounding in the
        // summed heights from pushing out a band that fits exactly.
        const bool full =
            FTemplate.page.roll ? isRecord && FPageHasRecord : FCursor + ABand.height > FBottom + 1e-9;
        if (full && pageHasBands) {
            ++FPage;
            FCursor = FTop;
            FPageHasRecord = false;
        }
        FPlacements.push_back({&ABand, FPage, FCursor, ARecord});
        FCursor += ABand.height;
        FPageHasRecord = FPageHasRecord || isRecord;
        FContentBottom = std::max(FContentBottom, FCursor);
    }

    const ReportTemplate& FTemplate;
    const std::function<UserDataSet*(const QString&)>& FFindDataSet;
    const ReportBand* FFooter = nullptr;
    std::vector<Placement> FPlacements;
    double FTop = 0;
    // The lower limit for bands and also the top edge of the footer.
    double FBottom = 0;
    double FCursor = 0;
    // The lowest band edge over all pages so far; unlike FCursor it is not reset at a page break.
    double FContentBottom = 0;
    bool FPageHasRecord = false;
    int FPage = 0;
};

} // namespace

PreparedReport prepareReport(const ReportTemplate& ATemplate,
                             const std::function<UserDataSet*(const QString&)>& AFindDataSet,
                             const QDateTime& ANow, const ReportVariables& AVariables)
{
    PreparedReport result;
    result.page = ATemplate.page;
    // An empty template gives a report with no pages at all, not one blank page.
    if (ATemplate.isEmpty())
        return result;

    Layout layout(ATemplate, AFindDataSet);
    const std::vector<Placement> placements = layout.place();
    result.pages.resize(layout.pageCount());
    result.page.height = layout.pageHeight();

    ExpressionContext context;
    context.now = ANow;
    context.totalPages = layout.pageCount();
    context.findDataSet = AFindDataSet;
    context.variables = &AVariables;

    const double left = ATemplate.page.marginLeft;
    for (const Placement& placement : placements) {
        const ReportBand& band = *placement.band;
        // Must precede the expansion below, which reads fields from the current record. The data
        // set stays on the last record selected here.
        if (placement.record >= 0)
            layout.dataSetOf(band)->setCurrentRecord(placement.record);
        context.page = placement.page + 1;

        PreparedPage& page = result.pages[placement.page];
        const QPointF origin(left, placement.top);
        page.bands.push_back({band.name, band.kind,
                              QRectF(origin, QSizeF(ATemplate.page.printableWidth(), band.height)),
                              placement.record});
        for (const ReportObject& object : band.objects) {
            // Works on a copy, because the same template object is expanded again for the next
            // record.
            ReportObject prepared = object;
            prepared.rect.translate(origin);
            const bool isQrCode = prepared.kind == ReportObject::Kind::QrCode;
            if (prepared.kind == ReportObject::Kind::Memo || isQrCode) {
                try {
                    // A QR code ignores the object's display format, so dates in its content take
                    // the locale's form.
                    prepared.text =
                        expandMemoText(object.text, isQrCode ? QString() : object.displayFormat, context);
                    if (isQrCode)
                        prepared.qr = QrSymbol::encode(prepared.text);
                } catch (const ETemplateError& e) {
                    // Caught before EReportError, its base class, because the handler below would
                    // lose the operator's text.
                    throw ETemplateError(e.message() + QStringLiteral(" (object %1)").arg(object.name),
                                         e.operatorText() +
                                             QStringLiteral(" (Objekt „%1“)").arg(object.name));
                } catch (const EReportError& e) {
                    throw EReportError(e.message() + QStringLiteral(" (object %1)").arg(object.name));
                }
            }
            page.objects.push_back(std::move(prepared));
        }
    }
    return result;
}

} // namespace zelvo
