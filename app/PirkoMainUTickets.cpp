// The main window's ticket work: the generic server call and its reply
// handler, the ticket catalogue on page 1, the purchase and the printing of
// the bought tickets.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelDBUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "Report.h"
#include "ReportError.h"
#include "ReportPreview.h"
#include "SalesJournal.h"
#include "ServerCalls.h"
#include "ServerFailure.h"
#include "TAniIndicator.h"
#include "TicketAmount.h"
#include "TicketTemplate.h"
#include "UserDataSet.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <limits>

namespace zelvo {

namespace {

const QString KCrLf = QStringLiteral("\r\n");

QString Unbreakable(QString AText)
{
    return AText.replace(u' ', QChar(QChar::Nbsp));
}

// Told when a purchase failed on the way: the server may have sold the tickets or not.
const QString KPurchaseUnknown =
    QStringLiteral("Ob die Tickets auf dem Server verkauft wurden, ist nicht bekannt.");

} // namespace

void TfrmMain::CreateTicketWork()
{
    TicketBeleg = new Report(this);
    TicketBeleg->setObjectName(QStringLiteral("TicketBeleg"));
    udsTicket = std::make_shared<UserDataSet>(QStringLiteral("TicketDaten"), TicketFields());
    udsTicket->setValueCallback([this](const QString& AField, int ARecord) {
        return TicketDaTicketcodetenGetValue(AField, ARecord);
    });
    TicketBeleg->addDataSet(udsTicket.get());
    frxPreview = new ReportPreview(frxPreview1);
    frxPreview->setObjectName(QStringLiteral("frxPreview"));
    frxPreview1->layout()->addWidget(frxPreview);

    connect(Layout1, &QToolButton::clicked, this, &TfrmMain::Layout1Click);
    connect(Layout2, &QToolButton::clicked, this, &TfrmMain::Layout2Click);
    connect(Layout3, &QToolButton::clicked, this, &TfrmMain::Layout3Click);
    connect(Layout4, &QToolButton::clicked, this, &TfrmMain::Layout4Click);
    connect(tbCreateTicketCount, &QSlider::valueChanged, this, &TfrmMain::tbCreateTicketCountChange);
    for (QPushButton* button : {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton7, SpeedButton8,
                                SpeedButton9, SpeedButton10, SpeedButton11})
        connect(button, &QPushButton::clicked, this, [this, button] { SpeedButton2Click(button); });
    connect(Button1, &QPushButton::clicked, this, &TfrmMain::Button1Click);
    connect(btnSavePdf, &QPushButton::clicked, this, &TfrmMain::btnSavePdfClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmMain::Button1Click);
}

void TfrmMain::GetMethod(const QString& AId, const QString& AParams)
{
    FServerCalls->GetMethod(
        AId, AParams, this, [this, AId](const QString& AReply) { GetMethodReply(AId, AReply); },
        [this, AId](const QString& AText) { GetMethodFailed(AId, AText); });
}

void TfrmMain::GetMethodFailed(const QString& AId, const QString& AText)
{
    if (!SameText(AId, KIdPurchase))
        return Error(AText);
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

void TfrmMain::GetMethodReply(const QString& AId, const QString& AReply)
{
    // The tables go when the window closes; a late reply finds nothing to fill.
    if (!TicketList || !TicketReceipt)
        return;
    if (SameText(AId, KIdCatalogue))
        CatalogueReply(AReply);
    else if (SameText(AId, KIdPurchase))
        PurchaseReply(AReply);
}

void TfrmMain::Layout1Click()
{
    GetMethod(KIdCatalogue, GetVar(QStringLiteral("HotspotId")));
}

void TfrmMain::Layout4Click()
{
    Info(QStringLiteral("func_kassenabschlag noch nicht aktiviert (wegen Datenänderung in Prod.?!)"));
}

void TfrmMain::CatalogueReply(const QString& AReply)
{
    TicketList->FromJson(QString(), AReply);
    if (TicketList->Count() == 0) {
        LogAndError(QStringLiteral("Keine Ticket-Auswahl vorhanden."));
        return;
    }
    AssignTicketList();
    SlideTo(tiCreateTicket);
}

void TfrmMain::AssignTicketList()
{
    const int n = tbCreateTicketCount->value();
    // The tag on the first button shows the count only when it is more than one.
    Rectangle3->setVisible(n > 1);
    if (n > 1)
        Label16->setText(QStringLiteral("%1 mal").arg(n));

    for (int r = 0; r < 8; ++r) {
        TLabel* label = lbTicket[r];
        auto* button = qobject_cast<QWidget*>(label->parent());
        // A shorter catalogue hides buttons that a later, longer one needs again.
        button->setVisible(r < TicketList->Count());
        if (r >= TicketList->Count())
            continue;
        // Non-breaking spaces keep every amount, count and duration whole on the button.
        const QString minutes = TicketList->GetCellByName(r, QStringLiteral("minuten"));
        FShownKinds[r] = {TicketList->GetCell(r, 0), minutes,
                          TicketList->GetCellByName(r, QStringLiteral("preis"))};
        QString duration =
            minutes + QChar(QChar::Nbsp) +
            (SameText(minutes, QStringLiteral("1")) ? QStringLiteral("Minute") : QStringLiteral("Minuten"));
        QString price = Unbreakable(GetPriceStr(r));
        if (n > 1) {
            duration = QStringLiteral("%1\u00A0x\u00A0%2").arg(n).arg(duration);
            const qint64 amount = PriceToAmount(TicketList->GetCellByName(r, QStringLiteral("preis")));
            if (amount > std::numeric_limits<qint64>::max() / n ||
                amount < std::numeric_limits<qint64>::min() / n)
                throw EConvertError(QStringLiteral("AssignTicketList:Total out of range."));
            price += QStringLiteral(" / ") + Unbreakable(FormatAmount(amount * n));
        }
        QString text = duration + KCrLf + price;
        const QString remark = TicketList->GetCellByName(r, QStringLiteral("bemerkung"));
        if (!Empty(remark))
            text += KCrLf + remark;
        SetCaption(label, text);
        SetTagString(label, QStringLiteral("%1|%2").arg(r).arg(TicketList->GetStrings(r)));
        SetTag(label, n);
    }
    FitTicketLabels();
}

QString TfrmMain::GetPriceStr(int AIndex) const
{
    return PriceStr(TicketList->GetCellByName(AIndex, QStringLiteral("preis")));
}

QString TfrmMain::PriceStr(const QString& APrice)
{
    if (Empty(APrice))
        return QStringLiteral("0,00 ") + GFormatSettings.CurrencyString;
    return FormatAmount(PriceToAmount(APrice));
}

QString TfrmMain::PurchaseText() const
{
    if (!FPurchase)
        return {};
    const QString& minutes = FPurchase->Kind.Minutes;
    return QStringLiteral("%1 × %2 %3")
        .arg(FPurchase->Count)
        .arg(minutes,
             SameText(minutes, QStringLiteral("1")) ? QStringLiteral("Minute") : QStringLiteral("Minuten"));
}

void TfrmMain::tbCreateTicketCountChange()
{
    AssignTicketList();
}

void TfrmMain::SpeedButton2Click(QObject* Sender)
{
    // One purchase at a time: a second tap must not sell twice.
    if (FServerCalls->IgnoredWhileRunning(KIdPurchase, QStringLiteral("SpeedButton2Click")))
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
    GetMethod(KIdPurchase, params);
}

void TfrmMain::PurchaseReply(const QString& AReply)
{
    // Every purchase reply belongs to the one purchase under way.
    if (!FPurchase)
        return;
    const auto done = qScopeGuard([this] { FPurchase.reset(); });
    // The operator may have left the ticket page while the purchase waited: the result is then
    // shown over the page that is open, naming the sale.
    const bool away = tcMain->activeTab() != tiCreateTicket;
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
        SlideTo(tiTicketVorschau);
    } else if (PrintTickets(QStringLiteral("Die Tickets werden in der Vorschau angezeigt.\r\nVerkauf: ") +
                            sale)) {
        SaleCompleted();
        if (away)
            Info(sale + QStringLiteral(" verkauft und gedruckt"));
    } else {
        // Nothing sold may get lost: the operator prints them from the preview.
        SlideTo(tiTicketVorschau);
    }
}

void TfrmMain::SaleCompleted()
{
    // The next customer starts with one ticket, not with the count of the last sale.
    tbCreateTicketCount->setValue(1);
}

bool TfrmMain::ReadPurchasedTickets(const QString& AReply, TStringTable& ATickets)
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

bool TfrmMain::PrepareTickets()
{
    TicketBeleg->setPreview(frxPreview);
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

QString TfrmMain::EmptyTemplateFault() const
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

QVariant TfrmMain::TicketDaTicketcodetenGetValue(const QString& VarName, int ARecord) const
{
    // A sale's own print is no reprint.
    if (!TicketReceipt || ARecord < 0 || ARecord >= TicketReceipt->Count() ||
        VarName.compare(ReprintMark(), Qt::CaseInsensitive) == 0)
        return QString();
    return TicketReceipt->GetCellByName(ARecord, VarName);
}

bool TfrmMain::PrintTickets(const QString& AKept)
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

void TfrmMain::Button1Click()
{
    if (PrintTickets(QStringLiteral("Die Tickets bleiben in der Vorschau."))) {
        SaleCompleted();
        SlideTo(tiCreateTicket, TTransitionDirection::Reversed);
    }
}

void TfrmMain::btnSavePdfClick()
{
    // Date and time name the file; a second save within the same second gets a number.
    const QString stem =
        QDir(GetDocPath())
            .filePath(QStringLiteral("Tickets-") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString file = stem + QStringLiteral(".pdf");
    for (int n = 2; QFile::exists(file); ++n)
        file = stem + QStringLiteral("-%1.pdf").arg(n);
    try {
        TicketBeleg->exportPdf(file);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("SavePdf:") + ExceptionMessage(e));
        Error(QStringLiteral("Die Tickets konnten nicht als PDF gespeichert werden: ") +
              QDir::toNativeSeparators(file));
        return;
    }
    LogI(QStringLiteral("SavePdf:") + file);
    Info(QStringLiteral("Die Tickets sind gespeichert in\n%1").arg(QDir::toNativeSeparators(file)));
}

} // namespace zelvo
