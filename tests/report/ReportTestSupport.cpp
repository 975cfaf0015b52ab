#include "ReportTestSupport.h"

#include <QProcess>
#include <QRegularExpression>

namespace zelvo::test {

TicketData::TicketData(int ACount)
    : UserDataSet(QStringLiteral("TicketDaten"), {QStringLiteral("Ticketcode"), QStringLiteral("Dauer"),
                                                  QStringLiteral("Geraete"), QStringLiteral("Betrag")})
{
    setRecordCount(ACount);
    setValueCallback([this](const QString& AField, int ARecord) -> QVariant {
        asked << QStringLiteral("%1:%2").arg(AField).arg(ARecord);
        if (AField == u"Ticketcode")
            return ticketCode(ARecord);
        if (AField == u"Dauer")
            return QStringLiteral("60 minuten");
        if (AField == u"Geraete")
            return QStringLiteral("1 Gerät");
        return QStringLiteral("2,50 €");
    });
}

QString ticketCode(int ARecord)
{
    return QStringLiteral("TC%1").arg(ARecord + 1, 4, 10, QLatin1Char('0'));
}

const ReportObject* findPrepared(const PreparedPage& APage, const QString& AName)
{
    const ReportObject* found = nullptr;
    for (const ReportObject& object : APage.objects)
        if (object.name == AName)
            found = &object;
    return found;
}

QString memoText(const PreparedPage& APage, const QString& AName)
{
    const ReportObject* object = findPrepared(APage, AName);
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
    QProcess process;
    process.start(QStringLiteral("pdftotext"), AArguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

std::vector<PdfWord> pdfWords(const QString& AFileName, int APage)
{
    const QString html =
        runPdfToText({QStringLiteral("-f"), QString::number(APage), QStringLiteral("-l"),
                      QString::number(APage), QStringLiteral("-bbox"), AFileName, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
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
    arguments << QStringLiteral("-layout") << AFileName << QStringLiteral("-");
    return runPdfToText(arguments);
}

} // namespace zelvo::test
