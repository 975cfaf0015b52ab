#pragma once

#include "Report.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace zelvo {

class DesignerCanvas;

// What the operator reads for an object or a band of a template ("Ticketcode", "Datum", "Bild",
// "Kopfbereich"); the internal name stands beside it.
QString DesignerCaption(const ReportObject& AObject);
QString DesignerCaption(const ReportBand& ABand);

// The modal designer for the layout of a report's one template: select, move and resize objects,
// edit their text and font, add and delete them. It offers nothing else: no new, load, save or
// preview, no page or data editing, no scripts, no recent files. The template is edited in place;
// the host decides what happens to it when the designer closes (setCloseHandler).
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    // Asked before the designer closes, however it is closed; false keeps it open.
    using CloseHandler = std::function<bool()>;

    explicit ReportDesigner(QWidget* AParent = nullptr);
    ~ReportDesigner() override;

    // Font of new text objects: Arial 13.33 pixels (10 points), black.
    const ReportFont& defaultFont() const { return FDefaultFont; }
    void setDefaultFont(const ReportFont& AFont) { FDefaultFont = AFont; }
    // Content of new QR codes: the ticket code, [TicketDaten."Ticketcode"].
    const QString& defaultQrText() const { return FDefaultQrText; }
    void setDefaultQrText(const QString& AText) { FDefaultQrText = AText; }
    // Page of a report without a template: A4 portrait, margins 10 mm.
    const ReportPage& defaultPage() const { return FDefaultPage; }
    void setDefaultPage(const ReportPage& APage) { FDefaultPage = APage; }

    void setCloseHandler(CloseHandler AHandler) { FCloseHandler = std::move(AHandler); }
    // The handler in place, so a host can chain it after its own.
    const CloseHandler& closeHandler() const { return FCloseHandler; }

    void setReport(Report* AReport);
    Report* report() const { return FReport; }
    // Opens the designer modally on the report and returns when it is closed.
    int designReport(Report* AReport);

    // Editing, shared by the mouse, the keyboard, the tool bar and the property panel.
    QString selectedObject() const { return FSelectedObject; }
    QString currentBand() const { return FCurrentBand; }
    bool selectObject(const QString& AName);
    bool selectBand(const QString& AName);
    void clearSelection();
    // Adds an object with the designer's defaults to the current band and selects it; returns its name.
    QString addObject(ReportObject::Kind AKind);
    QString addPicture(const QByteArray& AData, ReportPicture::Format AFormat);
    // Geometry in millimetres relative to the object's band, rounded to 0.1 mm and kept inside the band.
    void setSelectedGeometry(const QRectF& ARect);
    void moveSelected(double ADx, double ADy);
    void setSelectedText(const QString& AText);
    void setSelectedFont(const ReportFont& AFont);
    void setSelectedAlignment(Qt::Alignment AAlignment);
    void setSelectedFrame(int AFrame);
    // The side of a QR code's module in millimetres, 0.1 to 5.
    void setSelectedModuleSize(double AMillimetres);
    bool deleteSelected();

    ReportTemplate* editedTemplate() const;
    const ReportObject* selected() const;
    bool isModified() const { return FModified; }

public slots:
    void done(int AResult) override;

signals:
    void shown();
    void selectionChanged();
    void templateEdited();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    ReportObject* selectedMutable() const;
    ReportBand* bandForNewObject();
    void edited();
    void syncPanel();
    // The list of bands and objects, with the selection marked.
    void syncObjectList();
    // Fits the window into the screen it opens on.
    void fitToScreen();
    void chooseFont();
    void chooseColor();
    void choosePicture();

    QPointer<Report> FReport;
    ReportFont FDefaultFont;
    QString FDefaultQrText = QStringLiteral("[TicketDaten.\"Ticketcode\"]");
    ReportPage FDefaultPage;
    CloseHandler FCloseHandler;
    QString FSelectedObject;
    QString FCurrentBand;
    bool FModified = false;
    bool FSyncing = false;

    DesignerCanvas* FCanvas = nullptr;
    QBoxLayout* FBody = nullptr;
    QScrollArea* FPanelScroll = nullptr;
    QListWidget* FObjects = nullptr;
    QLabel* FNameLabel = nullptr;
    QDoubleSpinBox* FLeft = nullptr;
    QDoubleSpinBox* FTop = nullptr;
    QDoubleSpinBox* FWidth = nullptr;
    QDoubleSpinBox* FHeight = nullptr;
    QPlainTextEdit* FText = nullptr;
    QPushButton* FFontButton = nullptr;
    QPushButton* FColorButton = nullptr;
    QComboBox* FAlignment = nullptr;
    QCheckBox* FFrame = nullptr;
    QDoubleSpinBox* FModule = nullptr;
};

} // namespace zelvo
