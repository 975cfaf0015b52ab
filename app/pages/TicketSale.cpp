// The ticket page's sale: the purchase of a pressed button's tickets, their rows in the sales
// journal, and their printing through the template in use or their hand-over to the preview.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelDBUtils.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "Report.h"
#include "ReportError.h"
#include "ServerCalls.h"
#include "ServerFailure.h"
#include "SqliteDb.h"
#include "TicketAmount.h"
#include "TicketPage.h"
#include "TicketTemplate.h"
#include "UserDataSet.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QSlider>

namespace zelvo {

namespace {

const QString KCrLf = QStringLiteral("\r\n");

// Added to the failure of a purchase whose reply never came.
const QString KPurchaseUnknown =
    QStringLiteral("Ob die Tickets auf dem Server verkauft wurden, ist nicht bekannt.");

// A journal row of a purchase, without code.
TSale PurchaseRow(const QString& AKey, const QString& AMinutes, const QString& APrice,
                  const QString& AHotspot, const QString& ALogin)
{
    TSale sale;
    sale.Sold = TSalesJournal::Now();
    sale.HotspotId = AHotspot;
    sale.LogindataId = ALogin;
    sale.KindKey = AKey;
    sale.Minutes = AMinutes.toInt();
    sale.Price = Empty(APrice) ? 0 : PriceToAmount(APrice);
    return sale;
}

} // namespace

void TfraTickets::SpeedButton2Click(QObject* Sender)
{
    // One purchase at a time: a second tap must not sell twice.
    if (FCalls->IgnoredWhileRunning(KIdPurchase, QStringLiteral("SpeedButton2Click")))
        return;
    QWidget* label = FindFirstControlByClass(qobject_cast<QWidget*>(Sender), QStringLiteral("TLabel"));
    if (!label)
        return;
    const QString tag = GetTagString(label);
    // A button that was never labelled stands for no ticket kind.
    if (tag.isEmpty())
        return;
    CurrentTicketId = ExtractWord(1, tag).toInt();
    if (CurrentTicketId < 0 || CurrentTicketId >= 8)
        return;
    // The sale is made from what the button shows now, whatever catalogue comes meanwhile.
    FPurchase = TPurchase{FShownKinds[CurrentTicketId], GetTag(label), GetVar(QStringLiteral("HotspotId")),
                          GetVar(QStringLiteral("SubUserLogindataId"))};
    const QString params = ExtractWord(2, tag) + QLatin1Char('|') + QString::number(FPurchase->Count) +
                           QLatin1Char('|') + FPurchase->LogindataId;
    FCalls->GetMethod(
        KIdPurchase, params, this, [this](const QString& AReply) { PurchaseReply(AReply); },
        [this](const QString& AText) { PurchaseFailed(AText); });
}

void TfraTickets::PurchaseReply(const QString& AReply)
{
    // The tables go when the window closes; a late reply finds nothing to fill. Every purchase
    // reply belongs to the one purchase under way.
    if (!TicketList || !TicketReceipt || !FPurchase)
        return;
    const auto done = qScopeGuard([this] { FPurchase.reset(); });
    // The operator may have left the ticket page while the purchase waited: the result is then
    // shown over the page that is open, naming the sale.
    const bool away = !Active();
    const QString sale = PurchaseText();
    TStringTable tickets;
    if (!ReadPurchasedTickets(AReply, tickets)) {
        JournalUnknownPurchase();
        return;
    }

    const QString duration = FPurchase->Kind.Minutes + QStringLiteral(" minuten");
    const QString price = PriceStr(FPurchase->Kind.Price);
    // An element may carry more than the code; only the code goes on the ticket,
    // so the other members cannot push the duration, devices and price aside.
    const int codeColumn = std::max(tickets.ColIndex(QStringLiteral("ticketcode")), 0);
    TicketReceipt->Clear();
    for (int i = 0; i < tickets.Count(); ++i)
        TicketReceipt->Add(tickets.GetCell(i, codeColumn) + QLatin1Char('|') + duration +
                           QStringLiteral("|1 Gerät|") + price);

    JournalPurchase();

    udsTicket->setRecordCount(tickets.Count());
    const bool ownTemplate = PrepareTickets();
    LogI(QStringLiteral("Tickets prepared: %1").arg(tickets.Count()));

    // A template that failed is replaced for this sale only; the operator sees
    // the tickets before they go on paper.
    if (GetIniBool(QStringLiteral("report.preview")) || !ownTemplate) {
        JournalPrintState(TPrintState::Preview);
        if (away)
            Info(sale + QStringLiteral(" verkauft. Die Tickets stehen in der Vorschau."));
        emit ShowPreview();
    } else if (PrintTickets(QStringLiteral("Die Tickets werden in der Vorschau angezeigt.\r\nVerkauf: ") +
                            sale)) {
        SaleCompleted();
        if (away)
            Info(sale + QStringLiteral(" verkauft und gedruckt"));
    } else {
        // Nothing sold may get lost: the operator prints them from the preview.
        emit ShowPreview();
    }
}

void TfraTickets::PurchaseFailed(const QString& AText)
{
    const QString sale = QStringLiteral("Verkauf: ") + PurchaseText();
    // A purchase whose reply never came may have been sold all the same; only a server that
    // answered with a refusal has certainly sold nothing.
    if (AText.startsWith(ServerFailureHeadline(TServerFailure::Refused))) {
        FPurchase.reset();
        return Error(AText + KCrLf + sale);
    }
    JournalUnknownPurchase();
    FPurchase.reset();
    Error(AText + KCrLf + sale + KCrLf + KPurchaseUnknown);
}

QString TfraTickets::PurchaseText() const
{
    if (!FPurchase)
        return {};
    const QString& minutes = FPurchase->Kind.Minutes;
    return QStringLiteral("%1 × %2 %3")
        .arg(FPurchase->Count)
        .arg(minutes,
             SameText(minutes, QStringLiteral("1")) ? QStringLiteral("Minute") : QStringLiteral("Minuten"));
}

bool TfraTickets::ReadPurchasedTickets(const QString& AReply, TStringTable& ATickets)
{
    QString fault;
    if (!Empty(AReply) && !TJsonValue::Parse(AReply.toUtf8()))
        fault = QStringLiteral("no JSON");
    else
        try {
            ATickets.FromJson(QString(), AReply);
        } catch (const std::exception& e) {
            fault = ExceptionMessage(e);
        }
    if (fault.isEmpty())
        return true;
    // The server may have sold tickets this reply does not show: the log keeps
    // the whole reply, the operator sees what the server said.
    LogE(QStringLiteral("PurchaseReply:The reply holds no tickets (%1): %2").arg(fault, AReply));
    Error(QStringLiteral("Die Antwort des Servers auf den Ticketkauf enthält keine lesbaren Tickets. "
                         "Antwort des Servers: %1\r\nVerkauf: %2")
              .arg(AReply.size() > 300 ? AReply.left(300) + QStringLiteral(" …") : AReply, PurchaseText()));
    return false;
}

bool TfraTickets::PrepareTickets()
{
    QStringList codes;
    for (int i = 0; i < TicketReceipt->Count(); ++i)
        codes.append(TicketReceipt->GetCellByName(i, QStringLiteral("Ticketcode")));

    TicketBeleg->setVariables(CurrentTicketVariables());
    QString fault = TicketBeleg->reportTemplate().isEmpty() ? EmptyTemplateFault() : QString();
    if (fault.isEmpty()) {
        try {
            TicketBeleg->prepare();
            if (!CodesNotShown(*TicketBeleg->preparedReport(), codes).isEmpty())
                fault = QStringLiteral("sie zeigt die Ticketcodes nicht");
        } catch (const ETemplateError& e) {
            fault = e.operatorText();
        } catch (const std::exception& e) {
            fault = ExceptionMessage(e);
        }
    }
    if (fault.isEmpty())
        return true;

    const QString user = GetIni(QStringLiteral("report.template.user"), QString());
    const QString name = user.isEmpty() ? QStringLiteral("Standardvorlage") : user;
    LogE(QStringLiteral("PrepareTickets:The template \"%1\" fails: %2").arg(name, fault));
    // The tickets are sold: the standard template shows them, while the
    // operator's template stays in use for the next sale.
    const ReportTemplate own = TicketBeleg->reportTemplate();
    QString shown = QStringLiteral("Die Tickets werden mit der Standardvorlage angezeigt.");
    const QString builtIn = ChosenBuiltInTemplate();
    try {
        TicketBeleg->loadFromResource(builtIn);
        TicketBeleg->prepare();
    } catch (const std::exception& e) {
        LogE(QStringLiteral("PrepareTickets:%1:").arg(builtIn) + ExceptionMessage(e));
        shown = QStringLiteral("Die Ticketcodes: ") + codes.join(QStringLiteral(", "));
    }
    TicketBeleg->setReportTemplate(own);
    Error(QStringLiteral("Die Druckvorlage „%1“ kann die Tickets nicht drucken: %2. %3")
              .arg(name, fault, shown));
    return false;
}

QString TfraTickets::EmptyTemplateFault() const
{
    const QString user = GetIni(QStringLiteral("report.template.user"), QString());
    if (user.isEmpty())
        return QStringLiteral("sie ist leer");
    const QString file = AddPathDelim(GLocalDatabase.Path) + user;
    if (!QFile::exists(file))
        return QStringLiteral("die Datei %1 fehlt").arg(QDir::toNativeSeparators(file));
    try {
        Report probe;
        probe.loadFromFile(file);
    } catch (const std::exception& e) {
        return QStringLiteral("die Datei kann nicht gelesen werden (%1)").arg(ExceptionMessage(e));
    }
    return QStringLiteral("sie ist leer");
}

QVariant TfraTickets::TicketDaTicketcodetenGetValue(const QString& VarName, int ARecord) const
{
    // A sale's own print is no reprint.
    if (!TicketReceipt || ARecord < 0 || ARecord >= TicketReceipt->Count() ||
        VarName.compare(ReprintMark(), Qt::CaseInsensitive) == 0)
        return QString();
    return TicketReceipt->GetCellByName(ARecord, VarName);
}

bool TfraTickets::PrintTickets(const QString& AKept)
{
    try {
        TicketBeleg->print();
        JournalPrintState(TPrintState::Printed);
        return true;
    } catch (const std::exception& e) {
        JournalPrintState(TPrintState::Failed);
        LogE(QStringLiteral("PrintTickets:") + ExceptionMessage(e));
        const auto* refusal = dynamic_cast<const EPrinterRefusal*>(&e);
        const QString reason = refusal ? refusal->operatorText()
                               : QPrinterInfo::defaultPrinter().isNull()
                                   ? QStringLiteral("Es ist kein Standarddrucker eingerichtet.")
                                   : QStringLiteral("Der Drucker meldet einen Fehler.");
        Error(QStringLiteral("Die Tickets konnten nicht gedruckt werden. ") + reason + QLatin1Char(' ') +
              AKept);
        return false;
    }
}

bool TfraTickets::PrintPrepared()
{
    if (!PrintTickets(QStringLiteral("Die Tickets bleiben in der Vorschau.")))
        return false;
    SaleCompleted();
    return true;
}

void TfraTickets::SaleCompleted()
{
    // The next customer starts with one ticket, not with the count of the last sale.
    tbCreateTicketCount->setValue(1);
}

void TfraTickets::AbandonPurchase()
{
    JournalUnknownPurchase();
    FPurchase.reset();
}

void TfraTickets::JournalPurchase()
{
    FSaleIds.clear();
    QList<TSale> sales;
    try {
        TSale sale = PurchaseRow(FPurchase->Kind.Key, FPurchase->Kind.Minutes, FPurchase->Kind.Price,
                                 FPurchase->HotspotId, FPurchase->LogindataId);
        for (int i = 0; i < TicketReceipt->Count(); ++i) {
            sale.Code = TicketReceipt->GetCellByName(i, QStringLiteral("Ticketcode"));
            sales.append(sale);
        }
        TSalesJournal(*GetConn()).Write(sales);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("JournalPurchase:") + ExceptionMessage(e));
        Error(QStringLiteral("Die verkauften Tickets konnten nicht im Verkaufsjournal gespeichert werden. "
                             "Bitte die Ticketcodes notieren."));
        return;
    }
    for (const TSale& sale : sales)
        FSaleIds.append(sale.Id);
}

void TfraTickets::JournalUnknownPurchase()
{
    if (!FPurchase)
        return;
    QList<TSale> row;
    try {
        TSale sale = PurchaseRow(FPurchase->Kind.Key, FPurchase->Kind.Minutes, FPurchase->Kind.Price,
                                 FPurchase->HotspotId, FPurchase->LogindataId);
        sale.Outcome = TSaleOutcome::Unknown;
        sale.Tickets = FPurchase->Count;
        row.append(sale);
        TSalesJournal(*GetConn()).Write(row);
        LogI(QStringLiteral("JournalUnknownPurchase:%1 x kind %2").arg(sale.Tickets).arg(sale.KindKey));
    } catch (const std::exception& e) {
        // The operator is told that the outcome is unknown all the same.
        LogE(QStringLiteral("JournalUnknownPurchase:") + ExceptionMessage(e));
    }
}

void TfraTickets::JournalPrintState(TPrintState AState)
{
    try {
        TSalesJournal(*GetConn()).SetPrintState(FSaleIds, AState);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("JournalPrintState:") + ExceptionMessage(e));
    }
}

} // namespace zelvo
