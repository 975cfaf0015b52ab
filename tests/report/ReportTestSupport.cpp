/*
 * Feeds the report tests with fixed ticket data and reads back what came out, either from a
 * prepared page in memory or from a PDF through command line tools. The codes in the data and the
 * codes a test expects come from the same function, so both sides share one numbering. The PDF
 * readers run a pattern over a tool's output and turn points into millimetres, the unit of the
 * templates. Output that does not match gives an empty result instead of an error, so a caller has
 * to check for that before indexing.
 */
#include "ReportTestSupport.h"

#include "ReportRenderer.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zelvo::test {

TicketData::TicketData(int ACount)
    : UserDataSet(QStringLiteral("TicketDaten"),
                  {QStringLiteral("Ticketcode"), QStringLiteral("Dauer"), QStringLiteral("Geraete"),
                   QStringLiteral("Betrag"), QStringLiteral("Nachdruck")})
{
    setRecordCount(ACount);
    // The callback captures this, so the object must stay at its address while a report reads from
    // it. Each request is logged before it is answered, for example as "Dauer:0".
    setValueCallback([this](const QString& AField, int ARecord) -> QVariant {
        asked << QStringLiteral("%1:%2").arg(AField).arg(ARecord);
        if (AField == u"Ticketcode")
            return ticketCode(ARecord);
        if (AField == u"Dauer")
            return QStringLiteral("60 minuten");
        if (AField == u"Geraete")
            return QStringLiteral("1 Gerät");
        if (AField == u"Nachdruck")
            return QString();
        // Betrag ends up here, and so does any field name not tested above.
        return QStringLiteral("2,50 €");
    });
}

QString ticketCode(int ARecord)
{
    // Records count from 0 and codes from 1, padded to at least four digits: record 0 gives
    // TC0001, record 9 gives TC0010.
    return QStringLiteral("TC%1").arg(ARecord + 1, 4, 10, QLatin1Char('0'));
}

const ReportObject* findPrepared(const PreparedPage& APage, const QString& AName)
{
    // Stays null when no object has the name. Otherwise it points into APage.objects, so the page
    // must outlive the result.
    const ReportObject* found = nullptr;
    for (const ReportObject& object : APage.objects)
        if (object.name == AName)
            found = &object;
    return found;
}

QString memoText(const PreparedPage& APage, const QString& AName)
{
    const ReportObject* object = findPrepared(APage, AName);
    // The placeholder puts the name of the absent memo into a failed comparison and keeps it apart
    // from a memo that is merely empty.
    return object ? object->text : QStringLiteral("<missing %1>").arg(AName);
}

int bandCount(const PreparedPage& APage, ReportBand::Kind AKind)
{
    return int(std::count_if(APage.bands.begin(), APage.bands.end(),
                             [AKind](const PreparedBand& ABand) { return ABand.kind == AKind; }));
}

namespace {

QString runPdfToText(const QStringList& AArguments)
{
    return ToolOutput(QStringLiteral("pdftotext"), AArguments);
}

} // namespace

std::vector<QSizeF> pdfPageSizes(const QString& AFileName)
{
    // Given a page range, pdfinfo prints one numbered size line per page, which the pattern below
    // needs.
    const QString info =
        ToolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                               QStringLiteral("-l"), QStringLiteral("100000"), AFileName});
    static const QRegularExpression size(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    std::vector<QSizeF> sizes;
    for (const auto& match : size.globalMatch(info))
        sizes.push_back(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) * 25.4 / 72);
    return sizes;
}

QImage renderedPage(const PreparedReport& AReport, int APage, int ADpi)
{
    // At 203 dpi this is about 7.99, so a width of 80 mm becomes 639 pixels.
    const double pixelsPerMm = ADpi / 25.4;
    QImage image(qRound(AReport.page.width * pixelsPerMm), qRound(AReport.page.height * pixelsPerMm),
                 QImage::Format_RGB32);
    // The resolution must be set before the painter opens the image, because point sizes of fonts
    // are converted with it.
    image.setDotsPerMeterX(qRound(pixelsPerMm * 1000));
    image.setDotsPerMeterY(qRound(pixelsPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, AReport.pages.at(size_t(APage)), MmScale::of(image));
    return image;
}

QStringList scanQrCodes(const QImage& AImage)
{
    // The folder and the picture in it vanish on return, so the scan has to finish within this
    // call.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scan.png"));
    if (!AImage.save(file)) {
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty list handed back.
        ADD_FAILURE() << "the picture cannot be saved for zbarimg";
        return {};
    }
    return scanQrCodes(file);
}

std::vector<PdfWord> pdfWords(const QString& AFileName, int APage)
{
    const QString html =
        runPdfToText({QStringLiteral("-f"), QString::number(APage), QStringLiteral("-l"),
                      QString::number(APage), QStringLiteral("-bbox"), AFileName, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // A point is 1/72 inch, so a yMin of 72 becomes 25.4 mm.
    constexpr double mmPerPoint = 25.4 / 72;
    std::vector<PdfWord> words;
    for (const auto& match : word.globalMatch(html)) {
        const QPointF topLeft(match.captured(1).toDouble() * mmPerPoint,
                              match.captured(2).toDouble() * mmPerPoint);
        const QPointF bottomRight(match.captured(3).toDouble() * mmPerPoint,
                                  match.captured(4).toDouble() * mmPerPoint);
        words.push_back({match.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

QString pdfText(const QString& AFileName, int AFirst, int ALast)
{
    QStringList arguments;
    if (AFirst > 0)
        arguments << QStringLiteral("-f") << QString::number(AFirst);
    if (ALast > 0)
        arguments << QStringLiteral("-l") << QString::number(ALast);
    // With -layout, texts that stand side by side on paper stay on one line; the final dash sends
    // the text to standard output.
    arguments << QStringLiteral("-layout") << AFileName << QStringLiteral("-");
    return runPdfToText(arguments);
}

} // namespace zelvo::test
