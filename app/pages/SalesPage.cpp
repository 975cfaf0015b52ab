/*
 * Shows one day's ticket sales, or those of one of its shifts, and reprints or exports them. The
 * constructor builds the widgets but reads no sales; ShowDay sets the day and calls Load, which
 * fills FDay from the journal and passes it on to the table and the sums. FDay is the shared
 * state: the exports write what it holds at that moment, so with a shift chosen they cover only
 * that shift's sales. A reprint works on its own copy, FReprintSales, which the report reads
 * through a callback, and goes to the printer directly or by way of the preview.
 */
#include "SalesPage.h"

#include "Exceptions.h"
#include "OrvelControls.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "PageButton.h"
#include "Report.h"
#include "ReportPreview.h"
#include "SalesExport.h"
#include "SalesWorkbook.h"
#include "SqliteDb.h"
#include "TicketAmount.h"
#include "TicketTemplate.h"
#include "UserDataSet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSaveFile>
#include <QScroller>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace zelvo {

namespace {

// "06:00–11:30 anna@zelvo.example"; a shift still running: "ab 18:00 …".
QString ShiftText(const TShift& AShift)
{
    // Takes characters 11 to 15 of the timestamp text, so "2000-01-31 06:00:00" gives "06:00". The
    // cut relies on a ten-character date and one separator in front of the time.
    const QString from = AShift.Started.mid(11, 5);
    // An empty Ended marks a shift that still runs; it has no second time to cut out.
    QString text = AShift.Ended.isEmpty() ? QStringLiteral("ab ") + from
                                          : from + QChar(0x2013) + AShift.Ended.mid(11, 5);
    if (!AShift.User.isEmpty())
        text += u' ' + AShift.User;
    return text;
}

QString DayText(const QDate& ADay)
{
    return ADay.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// FReprint is a Qt child of the page, while FReprintData belongs to the unique_ptr and the report
// gets only a raw pointer to it. The destructor depends on this split.
TfraSales::TfraSales(Report* ATicketReport, QWidget* ABusy, QWidget* AParent)
    : QWidget(AParent), FTicketReport(ATicketReport), FBusy(ABusy), FModel(new TSalesModel(this)),
      FReprint(new Report(this)),
      FReprintData(std::make_unique<UserDataSet>(QStringLiteral("TicketDaten"), TicketFields()))
{
    setObjectName(QStringLiteral("fraSales"));
    // The reprint reads the tickets as a purchase does.
    FReprintData->setValueCallback([this](const QString& AField, int ARecord) -> QVariant {
        // A record number outside the copied list yields an empty text instead of an access past
        // its end.
        if (ARecord < 0 || ARecord >= FReprintSales.size())
            return QString();
        const TSale& sale = FReprintSales[ARecord];
        if (AField.compare(QLatin1String("Ticketcode"), Qt::CaseInsensitive) == 0)
            return sale.Code;
        // Field names are compared without regard to case, since a template may spell them
        // differently. 90 minutes become "90 minuten", one device "1 Gerät".
        if (AField.compare(QLatin1String("Dauer"), Qt::CaseInsensitive) == 0)
            return QString::number(sale.Minutes) + QStringLiteral(" minuten");
        if (AField.compare(QLatin1String("Geraete"), Qt::CaseInsensitive) == 0)
            return QString::number(sale.Devices) + QStringLiteral(" Gerät");
        if (AField.compare(ReprintMark(), Qt::CaseInsensitive) == 0)
            return ReprintMark();
        // Every field name not matched above ends here and prints the price, so a new field in
        // TicketFields() needs its own branch before this line.
        return FormatAmount(sale.Price);
    });
    FReprint->setObjectName(QStringLiteral("SalesReprint"));
    FReprint->addDataSet(FReprintData.get());
    Build();
}

TfraSales::~TfraSales()
{
    // Members are destroyed before the QWidget base deletes its children, so FReprintData goes
    // while FReprint still exists. Without this call the report would be left with a dangling
    // pointer.
    FReprint->removeDataSet(FReprintData.get());
}

// The signals are connected last, when all widgets exist and have their first values, so that
// setting them up does not start a Load.
void TfraSales::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The order of the addWidget calls fixes the page numbers: 0 is the list, 1 the reprint
    // preview. ShowDay, Back, the shift box and the reprint methods use these numbers directly.
    pgSales = Named(new QStackedWidget(this), "pgSales");
    outer->addWidget(pgSales);

    // The list of the day.
    auto* list = new QWidget(pgSales);
    auto* page = new QVBoxLayout(list);
    page->setContentsMargins(16, 12, 16, 0);
    page->setSpacing(10);

    auto* picker = new QHBoxLayout;
    btnSalesPrevDay = Button(list, "btnSalesPrevDay", QStringLiteral("◀"));
    edSalesDay = Named(new QDateEdit(QDate::currentDate(), list), "edSalesDay");
    edSalesDay->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edSalesDay->setCalendarPopup(true);
    edSalesDay->setAlignment(Qt::AlignCenter);
    edSalesDay->setMinimumWidth(220);
    btnSalesNextDay = Button(list, "btnSalesNextDay", QStringLiteral("▶"));
    // The arrows are what the eye reads; a screen reader says where they lead.
    btnSalesPrevDay->setAccessibleName(QStringLiteral("Vorheriger Tag"));
    btnSalesNextDay->setAccessibleName(QStringLiteral("Nächster Tag"));
    edSalesDay->setAccessibleName(QStringLiteral("Tag"));
    btnSalesToday = Button(list, "btnSalesToday", QStringLiteral("Heute"));
    picker->addStretch();
    picker->addWidget(btnSalesPrevDay);
    picker->addWidget(edSalesDay);
    picker->addWidget(btnSalesNextDay);
    picker->addWidget(btnSalesToday);
    picker->addSpacing(16);
    labSalesShift = Named(new TLabel(QStringLiteral("Schicht"), list), "labSalesShift");
    labSalesShift->setAccessibleName(labSalesShift->text());
    cbSalesShift = Named(new QComboBox(list), "cbSalesShift");
    cbSalesShift->setAccessibleName(QStringLiteral("Schicht"));
    cbSalesShift->setMinimumWidth(260);
    labSalesShift->setBuddy(cbSalesShift);
    picker->addWidget(labSalesShift);
    picker->addWidget(cbSalesShift);
    picker->addStretch();
    page->addLayout(picker);

    grdSales = Named(new QTableView(list), "grdSales");
    // The view has a selection model only once it has a model, and another setModel would replace
    // it. The connection to selectionModel() further down therefore has to come after this line.
    grdSales->setModel(FModel);
    grdSales->setAccessibleName(QStringLiteral("Verkäufe"));
    // A tap selects or deselects a row: several tickets can be reprinted at once.
    grdSales->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSales->setSelectionMode(QAbstractItemView::MultiSelection);
    grdSales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSales->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grdSales->setWordWrap(false);
    grdSales->setAlternatingRowColors(true);
    grdSales->verticalHeader()->hide();
    grdSales->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdSales->verticalHeader()->setDefaultSectionSize(48);
    grdSales->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The code column takes the width the others leave; those start with the sizes below and can
    // be dragged by the operator.
    grdSales->horizontalHeader()->setSectionResizeMode(TSalesModel::ColCode, QHeaderView::Stretch);
    grdSales->horizontalHeader()->resizeSection(TSalesModel::ColTime, 120);
    grdSales->horizontalHeader()->resizeSection(TSalesModel::ColKind, 150);
    grdSales->horizontalHeader()->resizeSection(TSalesModel::ColPrice, 120);
    grdSales->horizontalHeader()->resizeSection(TSalesModel::ColPrintState, 230);
    QScroller::grabGesture(grdSales->viewport(), QScroller::TouchGesture);
    page->addWidget(grdSales, 1);

    labSalesSums = Named(new TLabel(list), "labSalesSums");
    labSalesSums->setWordWrap(true);
    labSalesSums->setTextFormat(Qt::PlainText);
    page->addWidget(labSalesSums);

    auto* bar = new QFrame(list);
    bar->setProperty("role", "bottombar");
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(12, 8, 12, 8);
    btnSalesReprint = Button(bar, "btnSalesReprint", QStringLiteral("Nachdrucken"));
    btnSalesCsv = Button(bar, "btnSalesCsv", QStringLiteral("Als CSV speichern"));
    btnSalesXlsx = Button(bar, "btnSalesXlsx", QStringLiteral("Als Tabelle speichern"));
    btnSalesPdf = Button(bar, "btnSalesPdf", QStringLiteral("Als PDF speichern"));
    buttons->addWidget(btnSalesReprint);
    buttons->addStretch();
    buttons->addWidget(btnSalesCsv);
    buttons->addWidget(btnSalesXlsx);
    buttons->addWidget(btnSalesPdf);
    page->addWidget(bar);
    pgSales->addWidget(list);

    // The preview of a reprint, when the operator wants to see tickets first.
    auto* preview = new QWidget(pgSales);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    frxSalesPreview = Named(new ReportPreview(preview), "frxSalesPreview");
    previewLayout->addWidget(frxSalesPreview, 1);
    auto* printBar = new QFrame(preview);
    printBar->setProperty("role", "bottombar");
    auto* printLayout = new QHBoxLayout(printBar);
    printLayout->setContentsMargins(12, 8, 12, 8);
    btnSalesPrint = Button(printBar, "btnSalesPrint", QStringLiteral("Drucken"));
    printLayout->addStretch();
    printLayout->addWidget(btnSalesPrint);
    printLayout->addStretch();
    previewLayout->addWidget(printBar);
    pgSales->addWidget(preview);

    connect(btnSalesPrevDay, &QPushButton::clicked, this, [this] { ShowDay(FDay.Day.addDays(-1)); });
    connect(btnSalesNextDay, &QPushButton::clicked, this, [this] { ShowDay(FDay.Day.addDays(1)); });
    connect(btnSalesToday, &QPushButton::clicked, this, [this] { ShowDay(QDate::currentDate()); });
    // Runs for the operator's choice only: LoadShifts blocks the box's signals while it refills
    // it. Otherwise Load would trigger itself through this handler.
    connect(cbSalesShift, &QComboBox::currentIndexChanged, this, [this] {
        pgSales->setCurrentIndex(0);
        Load();
    });
    // ShowDay sets FDay.Day before it touches the editor, so the comparison lets through only a
    // date that is not yet the page's day.
    connect(edSalesDay, &QDateEdit::dateChanged, this, [this](const QDate& ADay) {
        if (ADay != FDay.Day)
            ShowDay(ADay);
    });
    // A model reset clears the selection without sending selectionChanged, which is why Load
    // switches the button off itself.
    connect(grdSales->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { btnSalesReprint->setEnabled(grdSales->selectionModel()->hasSelection()); });
    connect(btnSalesReprint, &QPushButton::clicked, this, &TfraSales::btnSalesReprintClick);
    connect(btnSalesPrint, &QPushButton::clicked, this, &TfraSales::btnSalesPrintClick);
    connect(btnSalesCsv, &QPushButton::clicked, this, &TfraSales::btnSalesCsvClick);
    connect(btnSalesXlsx, &QPushButton::clicked, this, &TfraSales::btnSalesXlsxClick);
    connect(btnSalesPdf, &QPushButton::clicked, this, &TfraSales::btnSalesPdfClick);
    btnSalesReprint->setEnabled(false);
}

// The day must be in FDay before Load, which takes it from there. A shift chosen on the former day
// stays chosen only if LoadShifts finds its Id again; otherwise the whole day is shown.
void TfraSales::ShowDay(const QDate& ADay)
{
    FDay.Day = ADay;
    {
        // Keeps setDate from reporting the change back to the page, so that one change of day
        // leads to one Load.
        const QSignalBlocker block(edSalesDay);
        edSalesDay->setDate(ADay);
    }
    pgSales->setCurrentIndex(0);
    Load();
}

bool TfraSales::Back()
{
    if (pgSales->currentIndex() == 0)
        return false;
    pgSales->setCurrentIndex(0);
    return true;
}

// Reads the journal on the user-interface thread and refreshes everything that depends on FDay. A
// failed read is caught here, so the steps after it run as well and EndProgress matches
// BeginProgress.
void TfraSales::Load()
{
    // A long day takes a moment: the indicator turns before the work starts.
    BeginProgress(FBusy);
    // Lets the indicator paint, but holds back clicks and keys: a press handled here could start a
    // second Load inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        TSalesJournal journal(*GetConn());
        // Has to come before the index is read, because it rebuilds both the box and FShifts.
        LoadShifts(journal);
        // Entry 0 is "Ganzer Tag", so the box runs one ahead of FShifts: index 2 means FShifts[1],
        // and index 0 gives -1, the whole day.
        const int shift = cbSalesShift->currentIndex() - 1;
        FDay.Sales = shift >= 0 ? journal.LoadRange(FShifts[shift].Started, FShifts[shift].Ended)
                                : journal.LoadDay(FDay.Day);
    } catch (const std::exception& e) {
        // The former sales must not stay on the page under the new date, so a failed load shows an
        // empty list.
        FDay.Sales.clear();
        LogE(QStringLiteral("Sales.Load:") + ExceptionMessage(e));
        Error(QStringLiteral("Die Verkäufe vom %1 konnten nicht geladen werden.").arg(DayText(FDay.Day)));
    }
    // The sums are worked out from the new sales before ShowSums reads them, after a failure too,
    // so that they fit the emptied list.
    FDay.Sum();
    FModel->SetSales(FDay.Sales);
    ShowSums();
    btnSalesReprint->setEnabled(false);
    EndProgress(FBusy);
}

void TfraSales::LoadShifts(TSalesJournal& AJournal)
{
    const int chosen = cbSalesShift->currentIndex() - 1;
    // The choice is remembered by Id and not by position, as the reloaded list may have other
    // shifts in front of it. 0 stands for no shift chosen.
    const qint64 id = chosen >= 0 && chosen < FShifts.size() ? FShifts[chosen].Id : 0;
    // If this throws, neither FShifts nor the box has been changed, so their positions still
    // match.
    FShifts = AJournal.LoadShifts(FDay.Day);
    const QSignalBlocker block(cbSalesShift);
    cbSalesShift->clear();
    // The first entry added to an empty box becomes the current one, so the whole day stays chosen
    // unless a shift below has the remembered Id.
    cbSalesShift->addItem(QStringLiteral("Ganzer Tag"));
    for (const TShift& shift : FShifts) {
        cbSalesShift->addItem(ShiftText(shift));
        if (shift.Id == id)
            cbSalesShift->setCurrentIndex(cbSalesShift->count() - 1);
    }
}

void TfraSales::ShowSums()
{
    QStringList lines;
    for (const TSalesSum& kind : FDay.Kinds)
        lines.append(kind.Kind + QStringLiteral(" – ") + SaleSumText(kind));
    lines.append(QStringLiteral("Gesamt – ") + SaleSumText(FDay.Total));
    // Purchases of unknown outcome get a line of their own, apart from the total, and only when
    // there are some.
    if (FDay.Unknown > 0)
        lines.append(QStringLiteral("Ergebnis unbekannt – ") +
                     SaleUnknownText(FDay.Unknown, FDay.UnknownTickets) +
                     QStringLiteral(", beim Server prüfen"));
    labSalesSums->setText(lines.join(u'\n'));
}

QList<qint64> TfraSales::SelectedIds() const
{
    QList<int> rows;
    for (const QModelIndex& index : grdSales->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order. Ascending rows follow the list from the top: rows 5
    // and 2 selected give the Ids of row 2, then row 5.
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    for (const int row : rows)
        ids.append(FModel->Sales().at(row).Id);
    return ids;
}

// Copies the selected sales, prepares the report over them and then previews or prints it. The
// copy and the record count have to be in place before prepare, which fetches the field values
// through the callback.
void TfraSales::btnSalesReprintClick()
{
    const QList<qint64> ids = SelectedIds();
    if (ids.isEmpty())
        return;
    // Oldest first on paper, as they were sold; a purchase of unknown outcome has no ticket to print.
    FReprintSales.clear();
    // The model runs from newest to oldest and prepend turns that round: with 12:00 and 10:00
    // selected, 12:00 goes in first and 10:00 ends up before it.
    for (const TSale& sale : FModel->Sales())
        if (ids.contains(sale.Id) && sale.Outcome == TSaleOutcome::Sold)
            FReprintSales.prepend(sale);
    if (FReprintSales.isEmpty())
        return;
    FReprintData->setRecordCount(int(FReprintSales.size()));
    FReprint->setPreview(frxSalesPreview);
    try {
        // Template and variables are taken anew at each reprint, so changes made since the last
        // one count. An empty template is replaced by the chosen built-in one.
        FReprint->setReportTemplate(FTicketReport->reportTemplate());
        FReprint->setVariables(CurrentTicketVariables());
        if (FReprint->reportTemplate().isEmpty())
            FReprint->loadFromResource(ChosenBuiltInTemplate());
        FReprint->prepare();
    } catch (const std::exception& e) {
        // The tickets are sold: the standard template still puts them on paper.
        LogE(QStringLiteral("Sales.Reprint:") + ExceptionMessage(e));
        // If the built-in template fails as well, nothing is previewed or printed. If it works,
        // the operator is told about the replacement and the reprint goes on.
        try {
            FReprint->loadFromResource(ChosenBuiltInTemplate());
            FReprint->prepare();
        } catch (const std::exception& e2) {
            LogE(QStringLiteral("Sales.Reprint:") + ChosenBuiltInTemplate() + QLatin1Char(':') +
                 ExceptionMessage(e2));
            Error(QStringLiteral("Die Tickets können nicht aufbereitet werden: ") + ExceptionMessage(e2));
            return;
        }
        Error(QStringLiteral("Die Druckvorlage kann die Tickets nicht drucken: %1. Der Nachdruck nimmt die "
                             "Standardvorlage.")
                  .arg(ExceptionMessage(e)));
    }
    LogI(QStringLiteral("Sales.Reprint: %1 tickets").arg(FReprintSales.size()));
    if (GetIniBool(QStringLiteral("report.preview")))
        pgSales->setCurrentIndex(1);
    else
        PrintReprint();
}

void TfraSales::btnSalesPrintClick()
{
    // After a failed print the preview stays open, so the operator can press the button again
    // without selecting the tickets anew.
    if (PrintReprint())
        pgSales->setCurrentIndex(0);
}

bool TfraSales::PrintReprint()
{
    try {
        FReprint->print();
    } catch (const std::exception& e) {
        LogE(QStringLiteral("Sales.Reprint.Print:") + ExceptionMessage(e));
        Error(QStringLiteral("Die Tickets konnten nicht nachgedruckt werden: ") + ExceptionMessage(e));
        return false;
    }
    // The Ids come from the copy that was printed, not from the selection in the table.
    QList<qint64> ids;
    for (const TSale& sale : FReprintSales)
        ids.append(sale.Id);
    try {
        TSalesJournal(*GetConn())
            .AddReprint(ids, GetVar(QStringLiteral("app.user")),
                        GetVar(QStringLiteral("SubUserLogindataId")));
    } catch (const std::exception& e) {
        // The tickets are already printed, so a failed journal entry is only logged. Returning
        // false would keep the preview open and invite a second print.
        LogE(QStringLiteral("Sales.Reprint.Journal:") + ExceptionMessage(e));
    }
    // Reads the journal again so that the list shows what AddReprint stored; this also leaves the
    // reprint button disabled until a new selection.
    Load();
    return true;
}

void TfraSales::btnSalesCsvClick()
{
    const QString file = SalesExportFile(FDay.Day, QStringLiteral(".csv"));
    QSaveFile out(file);
    // The first step that fails ends the chain. QSaveFile writes to a temporary file and puts it
    // in place only at commit, so a failure leaves an existing export as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(SalesCsv(FDay)) < 0 || !out.commit()) {
        LogE(QStringLiteral("Sales.Csv:") + file + QStringLiteral(":") + out.errorString());
        Error(QStringLiteral("Die CSV-Datei konnte nicht gespeichert werden: ") + file);
        return;
    }
    LogI(QStringLiteral("Sales.Csv:") + file);
    Info(QStringLiteral("Die Verkäufe vom %1 sind gespeichert in\n%2").arg(DayText(FDay.Day), file));
}

void TfraSales::btnSalesXlsxClick()
{
    const QString file = SalesExportFile(FDay.Day, QStringLiteral(".xlsx"));
    try {
        // Failure arrives as an exception here, unlike the return values of the CSV export; the
        // success message is reached only without one.
        WriteSalesWorkbook(FDay, file);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("Sales.Xlsx:") + file + QStringLiteral(":") + ExceptionMessage(e));
        Error(QStringLiteral("Die Tabelle konnte nicht gespeichert werden: ") + file);
        return;
    }
    LogI(QStringLiteral("Sales.Xlsx:") + file);
    Info(QStringLiteral("Die Verkäufe vom %1 sind gespeichert in\n%2").arg(DayText(FDay.Day), file));
}

void TfraSales::btnSalesPdfClick()
{
    const QString file = SalesExportFile(FDay.Day, QStringLiteral(".pdf"));
    try {
        // Declared before the report and so destroyed after it, because a report keeps plain
        // pointers to its data sets.
        UserDataSet data(QString(), {});
        Report report;
        PrepareSalesReport(FDay, report, data);
        report.exportPdf(file);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("Sales.Pdf:") + file + QStringLiteral(":") + ExceptionMessage(e));
        Error(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden: ") + file);
        return;
    }
    LogI(QStringLiteral("Sales.Pdf:") + file);
    Info(QStringLiteral("Die Verkäufe vom %1 sind gespeichert in\n%2").arg(DayText(FDay.Day), file));
}

} // namespace zelvo
