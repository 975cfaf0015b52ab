#include "TicketTemplate.h"

#include "Exceptions.h"
#include "PreparedReport.h"
#include "ReportError.h"
#include "UserDataSet.h"

namespace zelvo {

QString TicketTemplateFault(const ReportTemplate& ATemplate)
{
    if (ATemplate.isEmpty())
        return QStringLiteral("sie ist leer");
    const QString sampleCode = QStringLiteral("Zq7Xw3");
    UserDataSet sample(QStringLiteral("TicketDaten"), {QStringLiteral("Ticketcode"), QStringLiteral("Dauer"),
                                                       QStringLiteral("Geraete"), QStringLiteral("Betrag")});
    sample.setRecordCount(1);
    sample.setValueCallback([&](const QString& AField, int) -> QVariant {
        if (AField == u"Ticketcode")
            return sampleCode;
        if (AField == u"Dauer")
            return QStringLiteral("60 minuten");
        if (AField == u"Geraete")
            return QStringLiteral("1 Gerät");
        return QStringLiteral("2,50 €");
    });
    try {
        const PreparedReport prepared = prepareReport(
            ATemplate,
            [&](const QString& AName) {
                return AName.compare(sample.name(), Qt::CaseInsensitive) == 0 ? &sample : nullptr;
            },
            QDateTime::currentDateTime());
        if (!CodesNotShown(prepared, {sampleCode}).isEmpty())
            return QStringLiteral("sie zeigt den Ticketcode nicht");
    } catch (const ETemplateError& e) {
        return e.operatorText();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

QStringList CodesNotShown(const PreparedReport& AReport, const QStringList& ACodes)
{
    QStringList missing = ACodes;
    for (const PreparedPage& page : AReport.pages)
        for (const ReportObject& object : page.objects)
            if (object.kind == ReportObject::Kind::Memo)
                missing.removeIf([&](const QString& ACode) { return object.text.contains(ACode); });
    return missing;
}

} // namespace zelvo
