/*
 * Tests a report template and a QR pattern with one made-up ticket and builds the variables a
 * ticket report reads. Both tests take the normal route, prepareReport() or expandMemoText(), with
 * TSampleTicket as the data set, and turn the exceptions they catch into text; an empty result
 * means no fault was found. TicketQrExpression() serves the pattern test as well as
 * TicketVariables(), so the test expands the same expression a report is given. The field names
 * recur in TicketFields(), the sample's callback and TicketQrExpression() and have to change
 * together.
 */
#include "TicketTemplate.h"

#include "Exceptions.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"
#include "PreparedReport.h"
#include "QrCode.h"
#include "ReportError.h"
#include "UserDataSet.h"

#include <QRegularExpression>

namespace zelvo {

namespace {

// The sample ticket returns this code and TicketTemplateFault() searches the prepared pages for
// it, so both must use the one constant.
const QString KSampleCode = QStringLiteral("Zq7Xw3");
const QString KCodeExpression = QStringLiteral("[TicketDaten.\"Ticketcode\"]");

// "TicketDaten" with one ticket, as a sale fills it.
class TSampleTicket : public UserDataSet
{
public:
    TSampleTicket() : UserDataSet(QStringLiteral("TicketDaten"), TicketFields())
    {
        setRecordCount(1);
        // Betrag has no branch of its own: the last return serves it and would also serve a field
        // newly added to TicketFields() until that gets a branch here.
        setValueCallback([](const QString& AField, int) -> QVariant {
            if (AField == u"Ticketcode")
                return KSampleCode;
            if (AField == u"Dauer")
                return QStringLiteral("60 minuten");
            if (AField == u"Geraete")
                return QStringLiteral("1 Gerät");
            if (AField == u"Nachdruck")
                return ReprintMark();
            return QStringLiteral("2,50 €");
        });
    }

    UserDataSet* find(const QString& AName)
    {
        // Returns the object itself, not a copy, so the sample must outlive the report or
        // expression that looks it up. Other names give nullptr.
        return AName.compare(name(), Qt::CaseInsensitive) == 0 ? this : nullptr;
    }
};

} // namespace

QStringList TicketFields()
{
    return {QStringLiteral("Ticketcode"), QStringLiteral("Dauer"), QStringLiteral("Geraete"),
            QStringLiteral("Betrag"), QStringLiteral("Nachdruck")};
}

QString ReprintMark()
{
    return QStringLiteral("Nachdruck");
}

QString TicketTemplateFault(const ReportTemplate& ATemplate)
{
    if (ATemplate.isEmpty())
        return QStringLiteral("sie ist leer");
    TSampleTicket sample;
    try {
        const PreparedReport prepared = prepareReport(
            ATemplate, [&](const QString& AName) { return sample.find(AName); }, QDateTime::currentDateTime(),
            TicketVariables(QStringLiteral("Hotspot"), QString()));
        // Preparing without an exception is not enough: a template can be well formed and still
        // leave the code out.
        if (!CodesNotShown(prepared, {KSampleCode}).isEmpty())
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
    // Starts with all codes and strikes out those found, so a code listed twice disappears as a
    // pair. Only memo text counts: a code present solely in an object of another kind is still
    // reported as missing, as is one split over two memos.
    QStringList missing = ACodes;
    for (const PreparedPage& page : AReport.pages)
        for (const ReportObject& object : page.objects)
            if (object.kind == ReportObject::Kind::Memo)
                missing.removeIf([&](const QString& ACode) { return object.text.contains(ACode); });
    return missing;
}

const std::vector<TBuiltInTemplate>& BuiltInTemplates()
{
    static const std::vector<TBuiltInTemplate> templates{
        {QStringLiteral("standardfr3"), QStringLiteral("Standard (A4)")},
        {QStringLiteral("rollfr3"), QStringLiteral("Bon (80 mm)")},
    };
    return templates;
}

QString ChosenBuiltInTemplate()
{
    const QString chosen = GetIni(QStringLiteral("report.template.builtin"), QString());
    // Hands back the list's own spelling, not the setting's. The fallback takes the first entry,
    // so the standard template must stay first and the list must not be empty.
    for (const TBuiltInTemplate& builtIn : BuiltInTemplates())
        if (SameText(builtIn.Resource, chosen))
            return builtIn.Resource;
    return BuiltInTemplates().front().Resource;
}

namespace {

bool IsWifiJoinCode(const QString& APattern)
{
    return APattern.startsWith(QLatin1String("WIFI:"), Qt::CaseInsensitive);
}

bool IsWebAddress(const QString& APattern)
{
    return APattern.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           APattern.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

const std::vector<TQrPreset>& QrPresets()
{
    // Select has to occur literally in Pattern. The markers <name> and <key> are also looked for
    // in TicketQrPatternFault(), so renaming them here means renaming them there.
    static const std::vector<TQrPreset> presets{
        {QStringLiteral("Anmeldeseite mit Code"),
         QStringLiteral("https://portal.example/login?code=[Ticketcode]"),
         QStringLiteral("portal.example/login")},
        {QStringLiteral("WLAN-Zugang"), QStringLiteral("WIFI:S:<name>;T:WPA;P:<key>;;"),
         QStringLiteral("<name>")},
    };
    return presets;
}

QString TicketQrExpression(const QString& APattern)
{
    // Any bracket pair counts as a field, even an empty one, and stops the code from being
    // appended.
    static const QRegularExpression bracketed(QStringLiteral(R"(\[([^\]]*)\])"));
    // A Wi-Fi join code ends with its own ";;": a code after it would break it.
    if (!bracketed.match(APattern).hasMatch() && !IsWifiJoinCode(APattern))
        return APattern + KCodeExpression;
    QString expression = APattern;
    // Turns "[ dauer ]" into [TicketDaten."Dauer"], ignoring case and inner blanks. The result
    // starts with "[TicketDaten.", which none of the short forms match, so later rounds leave it
    // alone; longer expressions pass through untouched.
    for (const char* field : {"Ticketcode", "Dauer", "Geraete", "Betrag", "Nachdruck"}) {
        const QRegularExpression shortForm(QStringLiteral(R"(\[\s*%1\s*\])").arg(QLatin1String(field)),
                                           QRegularExpression::CaseInsensitiveOption);
        expression.replace(shortForm, QStringLiteral("[TicketDaten.\"%1\"]").arg(QLatin1String(field)));
    }
    return expression;
}

QString TicketQrPatternFault(const QString& APattern)
{
    if (!IsStorableIniValue(APattern))
        return QStringLiteral("er darf weder das Zeichen \"|\" noch einen Zeilenumbruch enthalten");
    // The markers are ordinary characters to a QR code, so the encoding below would not object to
    // them.
    if (IsWifiJoinCode(APattern) &&
        (APattern.contains(QLatin1String("<name>")) || APattern.contains(QLatin1String("<key>"))))
        return QStringLiteral("ersetzen Sie <name> und <key> durch den Namen und den Schlüssel des WLANs");
    TSampleTicket sample;
    ExpressionContext context;
    context.now = QDateTime::currentDateTime();
    context.findDataSet = [&](const QString& AName) { return sample.find(AName); };
    try {
        // The symbol itself is dropped; only whether expanding or encoding throws matters. The
        // length is tested with the sample's values.
        QrSymbol::encode(expandMemoText(TicketQrExpression(APattern), QString(), context));
    } catch (const ETemplateError& e) {
        return e.operatorText();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

QString TicketQrCaption(const QString& AQrPattern)
{
    // Looks at the start of the raw pattern, before fields are filled in: "[Ticketcode]" gives
    // "Ticketcode", an address holding the same field gives the other caption.
    return IsWebAddress(AQrPattern) || IsWifiJoinCode(AQrPattern) ? QStringLiteral("Zum Verbinden scannen")
                                                                  : QStringLiteral("Ticketcode");
}

ReportVariables TicketVariables(const QString& AHotspotName, const QString& AQrPattern)
{
    // Only QRText has its flag set: it is an expression still to be filled in from the ticket,
    // while the other two are finished text.
    return {{QStringLiteral("Hotspot"), {AHotspotName, false}},
            {QStringLiteral("QRText"), {TicketQrExpression(AQrPattern), true}},
            {QStringLiteral("QRCaption"), {TicketQrCaption(AQrPattern), false}}};
}

ReportVariables CurrentTicketVariables()
{
    return TicketVariables(GetVar(QStringLiteral("HotspotName")),
                           GetIni(QStringLiteral("report.qr.text"), QString()));
}

} // namespace zelvo
