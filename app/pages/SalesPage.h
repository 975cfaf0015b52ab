#pragma once

// The page "Verkäufe": the sold tickets of one day from the sales journal,
// newest first, with counts and sums per kind and in total, a day picker and
// the choice of one shift of that day,
// reprints through the print template in use and the export of the day as
// CSV, workbook (.xlsx) and PDF into the documents folder.

#include "SalesModel.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace zelvo {

class Report;
class ReportPreview;
class TLabel;
class UserDataSet;

class TfraSales : public QWidget
{
    Q_OBJECT

public:
    // ATicketReport: the ticket report whose template reprints use.
    // ABusy: the busy indicator shown while a day loads.
    TfraSales(Report* ATicketReport, QWidget* ABusy, QWidget* AParent = nullptr);
    ~TfraSales() override;

    // Shows the list of ADay, loaded anew from the journal.
    void ShowDay(const QDate& ADay);
    // Leaves the reprint preview for the list: true; false when the list shows.
    bool Back();

    const TSalesDay& Day() const { return FDay; }
    TSalesModel* Model() const { return FModel; }
    // Journal ids of the selected rows, newest first.
    QList<qint64> SelectedIds() const;

    QPushButton* btnSalesPrevDay;
    QDateEdit* edSalesDay;
    QPushButton* btnSalesNextDay;
    QPushButton* btnSalesToday;
    TLabel* labSalesShift;
    // "Ganzer Tag", then each shift that began that day.
    QComboBox* cbSalesShift;
    QTableView* grdSales;
    TLabel* labSalesSums;
    QPushButton* btnSalesReprint;
    QPushButton* btnSalesCsv;
    QPushButton* btnSalesXlsx;
    QPushButton* btnSalesPdf;
    QStackedWidget* pgSales;
    ReportPreview* frxSalesPreview;
    QPushButton* btnSalesPrint;

    void btnSalesReprintClick();
    void btnSalesPrintClick();
    void btnSalesCsvClick();
    void btnSalesXlsxClick();
    void btnSalesPdfClick();

private:
    void Build();
    void Load();
    // Fills cbSalesShift with the shifts of the day, keeping the one chosen.
    void LoadShifts(TSalesJournal& AJournal);
    void ShowSums();
    // Prints the prepared reprint; true when the printer took it.
    bool PrintReprint();

    Report* FTicketReport;
    QWidget* FBusy;
    TSalesModel* FModel;
    TSalesDay FDay;
    QList<TShift> FShifts;
    // The reprint: the ticket template over the selected sales.
    Report* FReprint;
    std::unique_ptr<UserDataSet> FReprintData;
    QList<TSale> FReprintSales;
};

} // namespace zelvo
