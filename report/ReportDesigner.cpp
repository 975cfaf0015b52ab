#include "ReportDesigner.h"

#include "DesignerCanvas.h"
#include "Report.h"
#include "ReportError.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>

namespace zelvo {

namespace {

double roundToTenth(double AValue)
{
    return std::round(AValue * 10.0) / 10.0;
}

QDoubleSpinBox* makeMmBox(QWidget* AParent, const QString& AName)
{
    auto* box = new QDoubleSpinBox(AParent);
    box->setObjectName(AName);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setRange(0, 1000);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

QString fontText(const ReportFont& AFont)
{
    return QStringLiteral("%1, %2 pt").arg(AFont.family, QLocale().toString(AFont.pointSize));
}

const std::pair<const char*, Qt::Alignment> AlignmentChoices[] = {
    {QT_TRANSLATE_NOOP("zelvo::ReportDesigner", "Links"), Qt::AlignLeft},
    {QT_TRANSLATE_NOOP("zelvo::ReportDesigner", "Zentriert"), Qt::AlignHCenter},
    {QT_TRANSLATE_NOOP("zelvo::ReportDesigner", "Rechts"), Qt::AlignRight}};

} // namespace

ReportDesigner::ReportDesigner(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(tr("Druckvorlage bearbeiten"));
    setModal(true);
    resize(1100, 800);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("designerToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto addAction = [&](const QString& AName, const QString& AText, auto ASlot) {
        QAction* action = toolBar->addAction(AText);
        action->setObjectName(AName);
        connect(action, &QAction::triggered, this, ASlot);
        return action;
    };
    addAction(QStringLiteral("actAddText"), tr("Text"), [this] { addObject(ReportObject::Kind::Memo); });
    addAction(QStringLiteral("actAddPicture"), tr("Bild…"), [this] { choosePicture(); });
    addAction(QStringLiteral("actAddLine"), tr("Linie"), [this] { addObject(ReportObject::Kind::Line); });
    addAction(QStringLiteral("actAddShape"), tr("Rechteck"),
              [this] { addObject(ReportObject::Kind::Shape); });
    addAction(QStringLiteral("actDelete"), tr("Löschen"), [this] { deleteSelected(); });
    toolBar->addSeparator();
    addAction(QStringLiteral("actClose"), tr("Schließen"), [this] { accept(); });

    FCanvas = new DesignerCanvas(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("designerScroll"));
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setWidget(FCanvas);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("designerProperties"));
    panel->setMinimumWidth(280);
    auto* form = new QFormLayout(panel);
    FNameLabel = new QLabel(panel);
    FNameLabel->setObjectName(QStringLiteral("labObjectName"));
    FLeft = makeMmBox(panel, QStringLiteral("edLeft"));
    FTop = makeMmBox(panel, QStringLiteral("edTop"));
    FWidth = makeMmBox(panel, QStringLiteral("edWidth"));
    FHeight = makeMmBox(panel, QStringLiteral("edHeight"));
    FText = new QPlainTextEdit(panel);
    FText->setObjectName(QStringLiteral("edText"));
    FFontButton = new QPushButton(panel);
    FFontButton->setObjectName(QStringLiteral("btnFont"));
    FColorButton = new QPushButton(tr("Farbe…"), panel);
    FColorButton->setObjectName(QStringLiteral("btnColor"));
    FAlignment = new QComboBox(panel);
    FAlignment->setObjectName(QStringLiteral("cbAlignment"));
    for (const auto& [text, value] : AlignmentChoices)
        FAlignment->addItem(tr(text), int(value));
    FFrame = new QCheckBox(tr("Rahmen"), panel);
    FFrame->setObjectName(QStringLiteral("cbFrame"));
    form->addRow(tr("Objekt"), FNameLabel);
    form->addRow(tr("Links"), FLeft);
    form->addRow(tr("Oben"), FTop);
    form->addRow(tr("Breite"), FWidth);
    form->addRow(tr("Höhe"), FHeight);
    form->addRow(tr("Text"), FText);
    form->addRow(tr("Schrift"), FFontButton);
    form->addRow(QString(), FColorButton);
    form->addRow(tr("Ausrichtung"), FAlignment);
    form->addRow(QString(), FFrame);

    auto applyGeometry = [this] {
        if (!FSyncing)
            setSelectedGeometry(QRectF(FLeft->value(), FTop->value(), FWidth->value(), FHeight->value()));
    };
    for (QDoubleSpinBox* box : {FLeft, FTop, FWidth, FHeight})
        connect(box, &QDoubleSpinBox::valueChanged, this, applyGeometry);
    connect(FText, &QPlainTextEdit::textChanged, this, [this] {
        if (!FSyncing)
            setSelectedText(FText->toPlainText());
    });
    connect(FFontButton, &QPushButton::clicked, this, &ReportDesigner::chooseFont);
    connect(FColorButton, &QPushButton::clicked, this, &ReportDesigner::chooseColor);
    connect(FAlignment, &QComboBox::currentIndexChanged, this, [this] {
        if (!FSyncing)
            setSelectedAlignment(Qt::Alignment(FAlignment->currentData().toInt()));
    });
    connect(FFrame, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!FSyncing)
            setSelectedFrame(AOn ? FrameAll : FrameNone);
    });

    auto* body = new QHBoxLayout;
    body->addWidget(scroll, 1);
    body->addWidget(panel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(body, 1);
    // Automation and screen readers find the controls by the names tests use.
    for (QWidget* widget : findChildren<QWidget*>())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"))
            widget->setAccessibleName(widget->objectName());
    syncPanel();
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::setReport(Report* AReport)
{
    FReport = AReport;
    FSelectedObject.clear();
    FCurrentBand.clear();
    FModified = false;
    if (FReport && FReport->reportTemplate().isEmpty())
        FReport->reportTemplate().page = FDefaultPage;
    if (ReportTemplate* model = editedTemplate(); model && !model->bands.empty())
        FCurrentBand = model->bands.front().name;
    FCanvas->updateSize();
    syncPanel();
}

int ReportDesigner::designReport(Report* AReport)
{
    ZASSERT(AReport);
    setReport(AReport);
    return exec();
}

ReportTemplate* ReportDesigner::editedTemplate() const
{
    return FReport ? &FReport->reportTemplate() : nullptr;
}

ReportObject* ReportDesigner::selectedMutable() const
{
    ReportTemplate* model = editedTemplate();
    return model && !FSelectedObject.isEmpty() ? model->findObject(FSelectedObject) : nullptr;
}

const ReportObject* ReportDesigner::selected() const
{
    return selectedMutable();
}

bool ReportDesigner::selectObject(const QString& AName)
{
    ReportTemplate* model = editedTemplate();
    ReportBand* band = nullptr;
    const ReportObject* object = model ? model->findObject(AName, &band) : nullptr;
    if (!object)
        return false;
    FSelectedObject = object->name;
    FCurrentBand = band->name;
    syncPanel();
    emit selectionChanged();
    return true;
}

bool ReportDesigner::selectBand(const QString& AName)
{
    ReportTemplate* model = editedTemplate();
    const ReportBand* band = model ? model->findBand(AName) : nullptr;
    if (!band)
        return false;
    FCurrentBand = band->name;
    FSelectedObject.clear();
    syncPanel();
    emit selectionChanged();
    return true;
}

void ReportDesigner::clearSelection()
{
    FSelectedObject.clear();
    syncPanel();
    emit selectionChanged();
}

ReportBand* ReportDesigner::bandForNewObject()
{
    ReportTemplate* model = editedTemplate();
    if (!model)
        return nullptr;
    if (ReportBand* band = model->findBand(FCurrentBand))
        return band;
    if (model->bands.empty()) {
        // A report without a template gets one band over the printable area to lay objects on.
        ReportBand band;
        band.kind = ReportBand::Kind::ReportTitle;
        band.name = model->uniqueName(QStringLiteral("ReportTitle"));
        band.height = model->page.printableHeight();
        model->bands.push_back(band);
    }
    FCurrentBand = model->bands.front().name;
    return &model->bands.front();
}

QString ReportDesigner::addObject(ReportObject::Kind AKind)
{
    ReportBand* band = bandForNewObject();
    if (!band)
        return {};
    static const QString prefixes[] = {QStringLiteral("Memo"), QStringLiteral("Picture"),
                                       QStringLiteral("Line"), QStringLiteral("Shape")};
    ReportObject object;
    object.kind = AKind;
    object.name = editedTemplate()->uniqueName(prefixes[int(AKind)]);
    object.font = FDefaultFont;
    switch (AKind) {
    case ReportObject::Kind::Memo:
        object.rect = QRectF(2, 2, 50, 5);
        object.text = tr("Text");
        break;
    case ReportObject::Kind::Picture:
        object.rect = QRectF(2, 2, 40, 30);
        object.penWidth = 0;
        break;
    case ReportObject::Kind::Line:
        object.rect = QRectF(2, 2, 50, 0);
        break;
    case ReportObject::Kind::Shape:
        object.rect = QRectF(2, 2, 50, 20);
        break;
    }
    band->objects.push_back(object);
    selectObject(object.name);
    setSelectedGeometry(object.rect); // fits it into a small band
    edited();
    return object.name;
}

QString ReportDesigner::addPicture(const QByteArray& AData, ReportPicture::Format AFormat)
{
    auto picture = ReportPicture::fromData(AData, AFormat);
    const QString name = addObject(ReportObject::Kind::Picture);
    if (ReportObject* object = selectedMutable()) {
        object->picture = std::move(picture);
        edited();
    }
    return name;
}

void ReportDesigner::setSelectedGeometry(const QRectF& ARect)
{
    ReportTemplate* model = editedTemplate();
    ReportBand* band = nullptr;
    ReportObject* object = model ? model->findObject(FSelectedObject, &band) : nullptr;
    if (!object)
        return;
    // Objects stay inside their band: what is outside would print over the next band.
    const double bandWidth = model->page.printableWidth();
    const double width = roundToTenth(std::clamp(ARect.width(), 0.0, bandWidth));
    const double height = roundToTenth(std::clamp(ARect.height(), 0.0, band->height));
    const double left = roundToTenth(std::clamp(ARect.left(), 0.0, bandWidth - width));
    const double top = roundToTenth(std::clamp(ARect.top(), 0.0, band->height - height));
    const QRectF rect(left, top, width, height);
    if (rect == object->rect)
        return;
    object->rect = rect;
    syncPanel();
    edited();
}

void ReportDesigner::moveSelected(double ADx, double ADy)
{
    if (const ReportObject* object = selected())
        setSelectedGeometry(object->rect.translated(ADx, ADy));
}

void ReportDesigner::setSelectedText(const QString& AText)
{
    ReportObject* object = selectedMutable();
    if (!object || object->kind != ReportObject::Kind::Memo || object->text == AText)
        return;
    object->text = AText;
    syncPanel();
    edited();
}

void ReportDesigner::setSelectedFont(const ReportFont& AFont)
{
    ReportObject* object = selectedMutable();
    if (!object || object->kind != ReportObject::Kind::Memo || AFont.pointSize <= 0)
        return;
    object->font = AFont;
    syncPanel();
    edited();
}

void ReportDesigner::setSelectedAlignment(Qt::Alignment AAlignment)
{
    ReportObject* object = selectedMutable();
    if (!object || object->kind != ReportObject::Kind::Memo)
        return;
    object->alignment =
        (object->alignment & Qt::AlignVertical_Mask) | (AAlignment & Qt::AlignHorizontal_Mask);
    syncPanel();
    edited();
}

void ReportDesigner::setSelectedFrame(int AFrame)
{
    ReportObject* object = selectedMutable();
    if (!object || object->kind != ReportObject::Kind::Memo)
        return;
    object->frame = AFrame & FrameAll;
    syncPanel();
    edited();
}

bool ReportDesigner::deleteSelected()
{
    ReportTemplate* model = editedTemplate();
    ReportBand* band = nullptr;
    const ReportObject* object = model ? model->findObject(FSelectedObject, &band) : nullptr;
    if (!object)
        return false;
    band->objects.erase(band->objects.begin() + (object - band->objects.data()));
    FSelectedObject.clear();
    syncPanel();
    emit selectionChanged();
    edited();
    return true;
}

void ReportDesigner::done(int AResult)
{
    if (FCloseHandler && !FCloseHandler())
        return;
    QDialog::done(AResult);
}

void ReportDesigner::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    emit shown();
}

void ReportDesigner::keyPressEvent(QKeyEvent* AEvent)
{
    const double step = AEvent->modifiers() & Qt::ControlModifier ? 0.1 : 1.0;
    switch (AEvent->key()) {
    case Qt::Key_Delete:
        deleteSelected();
        return;
    case Qt::Key_Left:
        moveSelected(-step, 0);
        return;
    case Qt::Key_Right:
        moveSelected(step, 0);
        return;
    case Qt::Key_Up:
        moveSelected(0, -step);
        return;
    case Qt::Key_Down:
        moveSelected(0, step);
        return;
    default:
        QDialog::keyPressEvent(AEvent);
    }
}

void ReportDesigner::edited()
{
    FModified = true;
    FCanvas->update();
    emit templateEdited();
}

void ReportDesigner::syncPanel()
{
    FSyncing = true;
    const ReportObject* object = selected();
    const bool isMemo = object && object->kind == ReportObject::Kind::Memo;
    FNameLabel->setText(object ? object->name : FCurrentBand);
    for (QDoubleSpinBox* box : {FLeft, FTop, FWidth, FHeight})
        box->setEnabled(object);
    for (QWidget* widget : {static_cast<QWidget*>(FText), static_cast<QWidget*>(FFontButton),
                            static_cast<QWidget*>(FColorButton), static_cast<QWidget*>(FAlignment),
                            static_cast<QWidget*>(FFrame)})
        widget->setEnabled(isMemo);
    if (object) {
        FLeft->setValue(object->rect.left());
        FTop->setValue(object->rect.top());
        FWidth->setValue(object->rect.width());
        FHeight->setValue(object->rect.height());
    }
    if (isMemo) {
        if (FText->toPlainText() != object->text)
            FText->setPlainText(object->text);
        FFontButton->setText(fontText(object->font));
        FAlignment->setCurrentIndex(
            std::max(0, FAlignment->findData(int(object->alignment & Qt::AlignHorizontal_Mask))));
        FFrame->setChecked(object->frame != FrameNone);
    } else {
        FText->clear();
        FFontButton->setText(QString());
    }
    FSyncing = false;
    FCanvas->update();
}

void ReportDesigner::chooseFont()
{
    const ReportObject* object = selected();
    if (!object)
        return;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, object->font.toQFont(), this, tr("Schrift"));
    if (!ok)
        return;
    ReportFont font = object->font;
    font.family = chosen.family();
    font.pointSize = chosen.pointSizeF();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    setSelectedFont(font);
}

void ReportDesigner::chooseColor()
{
    const ReportObject* object = selected();
    if (!object)
        return;
    const QColor color = QColorDialog::getColor(object->font.color, this, tr("Schriftfarbe"));
    if (!color.isValid())
        return;
    ReportFont font = object->font;
    font.color = color;
    setSelectedFont(font);
}

void ReportDesigner::choosePicture()
{
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Bild einfügen"), QString(), tr("Bilder (*.png *.svg)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw EReportError(file.errorString());
        const bool svg =
            QFileInfo(fileName).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
        addPicture(file.readAll(), svg ? ReportPicture::Format::Svg : ReportPicture::Format::Png);
    } catch (const EReportError& e) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Das Bild kann nicht geladen werden: %1").arg(e.message()));
    }
}

} // namespace zelvo
