#pragma once

// What a print template must do for a sale: read the tickets through the data set
// "TicketDaten" and show every bought code. And what the program hands every template beside
// the tickets: the hotspot's name and the content of the QR codes.

#include "ReportExpression.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zelvo {

struct PreparedReport;
struct ReportTemplate;

// The fields of the data set "TicketDaten" every ticket template reads: "Ticketcode", "Dauer",
// "Geraete", "Betrag" and "Nachdruck", which holds ReprintMark() on a ticket printed again from
// the sales journal and is empty on a sale's own print.
QStringList TicketFields();
// "Nachdruck": what a reprinted ticket carries, so that paper handed out again shows it.
QString ReprintMark();

// Empty when ATemplate prepares with one sample ticket and shows its code; otherwise what is
// wrong, in the operator's words (German), e.g. "die Datenquelle „TicketDaten“ hat kein Feld
// „Code“ (Objekt „Memo5“)".
QString TicketTemplateFault(const ReportTemplate& ATemplate);

// The codes of ACodes that no object of the prepared pages shows.
QStringList CodesNotShown(const PreparedReport& AReport, const QStringList& ACodes);

// The built-in templates the options page offers: the program resource and its caption.
struct TBuiltInTemplate
{
    QString Resource;
    QString Caption;
};
const std::vector<TBuiltInTemplate>& BuiltInTemplates();
// The resource of the built-in template named by the setting "report.template.builtin"; the
// standard one ("standardfr3") when the setting is empty or names none.
QString ChosenBuiltInTemplate();

// The usual contents of a hotspot ticket's QR code, offered on the options page: a captive
// portal's address with the code, and a Wi-Fi join code. Select: the part of Pattern the
// operator replaces first.
struct TQrPreset
{
    QString Caption;
    QString Pattern;
    QString Select;
};
const std::vector<TQrPreset>& QrPresets();

// The expression of the tickets' QR codes for the pattern of the setting "report.qr.text":
// empty, the ticket code; a pattern with fields in brackets ([Ticketcode], [Dauer], [Geraete],
// [Betrag], or any expression a template knows) fills them in; a pattern without any gets the
// code appended, as a captive portal's address such as "http://login.example/?code=" wants it,
// unless it is a Wi-Fi join code ("WIFI:S:…;;"), which is complete as it is.
QString TicketQrExpression(const QString& APattern);
// Empty when APattern can be stored and makes a QR code of a sample ticket; otherwise why not,
// in the operator's words. A Wi-Fi join code still holding the preset's <name> or <key> is refused.
QString TicketQrPatternFault(const QString& APattern);
// What a ticket says under its QR code for APattern: "Zum Verbinden scannen" when the code
// connects a phone (a web address, a Wi-Fi join code), "Ticketcode" when it holds the code.
QString TicketQrCaption(const QString& AQrPattern);

// What every ticket template may read besides the tickets: [Hotspot], the hotspot's name as the
// login named it, [QRText], the content of the QR codes after APattern, and [QRCaption], the
// caption that content earns.
ReportVariables TicketVariables(const QString& AHotspotName, const QString& AQrPattern);
// The same for this run: the variable "HotspotName" and the setting "report.qr.text".
ReportVariables CurrentTicketVariables();

} // namespace zelvo
