/*
 * Builds a page with a report preview above a bar of three buttons, then fills, prints and exports
 * that report. ShowShift has to run first: it stores the shift's figures in FShift and prepares
 * FReport from them, and both button handlers work on what it left there without reading the
 * journal again. Failures are caught inside each method, logged and told to the operator, so the
 * page stays usable.
 */
#include "ShiftPage.h"

#include "Exceptions.h"
#include "OrvelControls.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelUtils.h"
#include "PageButton.h"
#include "Report.h"
#include "ReportPreview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

TfraShift::TfraShift(QWidget* AParent) : QWidget(AParent), FReport(new Report(this))
{
    setObjectName(QStringLiteral("fraShift"));
    FReport->setObjectName(QStringLiteral("ShiftBeleg"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frxShiftPreview = Named(new ReportPreview(this), "frxShiftPreview");
    frxShiftPreview->setAccessibleName(QStringLiteral("Schichtbericht"));
    // Stretch 1 gives the preview all spare height; the button bar, added without stretch, keeps
    // its own.
    layout->addWidget(frxShiftPreview, 1);
    FReport->setPreview(frxShiftPreview);

    auto* bar = new QFrame(this);
    bar->setProperty("role", "bottombar");
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(12, 8, 12, 8);
    btnShiftPrint = Button(bar, "btnShiftPrint", QStringLiteral("Drucken"));
    btnShiftPdf = Button(bar, "btnShiftPdf", QStringLiteral("Als PDF speichern"));
    btnShiftDone = Button(bar, "btnShiftDone", QStringLiteral("Fertig"));
    buttons->addWidget(btnShiftPrint);
    buttons->addWidget(btnShiftPdf);
    buttons->addStretch();
    buttons->addWidget(btnShiftDone);
    layout->addWidget(bar);

    connect(btnShiftPrint, &QPushButton::clicked, this, &TfraShift::btnShiftPrintClick);
    connect(btnShiftPdf, &QPushButton::clicked, this, &TfraShift::btnShiftPdfClick);
    // Signal to signal: the page does nothing itself on this click, so leaving it is up to whoever
    // listens to Done.
    connect(btnShiftDone, &QPushButton::clicked, this, &TfraShift::Done);
}

void TfraShift::ShowShift(const TShift& AShift, const QString& AHotspotName)
{
    try {
        TSalesJournal journal(*GetConn());
        FShift = LoadShiftReport(journal, AShift, AHotspotName);
    } catch (const std::exception& e) {
        // The report still says whose shift it was, with nothing counted.
        LogE(QStringLiteral("Shift.Load:") + ExceptionMessage(e));
        // A throw above leaves FShift unassigned, still holding the shift shown before; without
        // this replacement the next step would prepare the previous operator's figures.
        FShift = TShiftReport{AShift, AHotspotName, {}, 0};
        Error(QStringLiteral("Die Verkäufe der Schicht konnten nicht geladen werden."));
    }
    // A separate try, so that the empty fallback is prepared too after a failed load.
    try {
        PrepareShiftReport(FShift, *FReport);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("Shift.Prepare:") + ExceptionMessage(e));
        Error(QStringLiteral("Der Schichtbericht kann nicht aufbereitet werden: ") + ExceptionMessage(e));
    }
    LogI(QStringLiteral("Shift:%1 tickets, %2 reprints, %3 unknown")
             .arg(FShift.Sales.Total.Count)
             .arg(FShift.Reprints)
             .arg(FShift.Sales.Unknown));
    // The keyboard focus starts on the button that ends the page, so the space bar presses it.
    btnShiftDone->setFocus();
}

void TfraShift::btnShiftPrintClick()
{
    try {
        FReport->print();
    } catch (const std::exception& e) {
        LogE(QStringLiteral("Shift.Print:") + ExceptionMessage(e));
        Error(QStringLiteral("Der Schichtbericht konnte nicht gedruckt werden: ") + ExceptionMessage(e));
        return;
    }
    LogI(QStringLiteral("Shift.Print"));
}

void TfraShift::btnShiftPdfClick()
{
    // The name comes from the stored shift, which is set even when its sales could not be loaded.
    const QString file = ShiftExportFile(FShift.Shift, QStringLiteral(".pdf"));
    try {
        FReport->exportPdf(file);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("Shift.Pdf:") + file + QStringLiteral(":") + ExceptionMessage(e));
        Error(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden: ") + file);
        // Leaves before the success log and message, which would otherwise name a file that was
        // not saved.
        return;
    }
    LogI(QStringLiteral("Shift.Pdf:") + file);
    Info(QStringLiteral("Der Schichtbericht ist gespeichert in\n%1").arg(file));
}

} // namespace zelvo
