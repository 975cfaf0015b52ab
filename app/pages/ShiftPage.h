#pragma once

// The page of the shift report, shown by "Abmelden" before the login frame:
// the report in a preview, "Drucken" on the default printer, "Als PDF
// speichern" into the documents folder and "Fertig" for the next operator.

#include "ShiftReport.h"

#include <QWidget>

class QPushButton;

namespace zelvo {

class Report;
class ReportPreview;

class TfraShift : public QWidget
{
    Q_OBJECT

public:
    explicit TfraShift(QWidget* AParent = nullptr);

    // Shows the report of AShift, read from the journal now.
    void ShowShift(const TShift& AShift, const QString& AHotspotName);
    const TShiftReport& ShiftReport() const { return FShift; }
    Report* ShiftBeleg() const { return FReport; }

    ReportPreview* frxShiftPreview;
    QPushButton* btnShiftPrint;
    QPushButton* btnShiftPdf;
    QPushButton* btnShiftDone;

    void btnShiftPrintClick();
    void btnShiftPdfClick();

signals:
    // "Fertig": on to the login of the next operator.
    void Done();

private:
    Report* FReport;
    TShiftReport FShift;
};

} // namespace zelvo
