/*
 * Lets the operator change a report's template: a canvas shows the page, an object list and a
 * property panel show the selection. Edits go straight into the report's own template, so there is
 * no copy to throw away on closing. The selection is held as names in FSelectedObject and
 * FCurrentBand and looked up again for each use. A change from a field, key or button goes through
 * a setter, which alters the object, calls syncPanel() to bring the fields in line and then
 * edited() to mark and announce it. While syncPanel() fills the fields, FSyncing keeps their
 * signals from being taken for input.
 */
#include "ReportDesigner.h"

#include "DesignerCanvas.h"
#include "OrvelFMXUtils.h"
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
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScroller>
#include <QToolBar>

namespace zelvo {

namespace {

// Objects whose text the operator edits: memos and the content of QR codes.
bool hasText(const ReportObject& AObject)
{
    return AObject.kind == ReportObject::Kind::Memo || AObject.kind == ReportObject::Kind::QrCode;
}

// Tenths of a millimetre are what the geometry fields show with their one decimal: 12.34 becomes
// 123.4, then 123, then 12.3.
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
    // A field starts at 0 because positions count from the band's corner and setSelectedGeometry()
    // allows nothing left of or above it.
    box->setRange(0, 1000);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

// Spin arrows are too small for a finger: a field of millimetres gets a "−" and a "+" button
// beside it that step by a whole millimetre.
QWidget* withStepButtons(QDoubleSpinBox* ABox)
{
    auto* row = new QWidget(ABox->parentWidget());
    ABox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto stepper = [&](const QString& AText, const QString& AName, int ASteps) {
        auto* b = new QPushButton(AText, row);
        b->setObjectName(ABox->objectName() + AName);
        b->setProperty("role", "stepper");
        b->setAutoRepeat(true);
        // Without focus of its own the button leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        // The inner lambda outlives this function, so it copies the pointer and the step count;
        // with the box as context the connection ends when the box is deleted.
        QObject::connect(b, &QPushButton::clicked, ABox, [ABox, ASteps] { ABox->stepBy(ASteps); });
        return b;
    };
    // Ten steps of the box's 0.1 mm make one millimetre. At the end of the range the box stops:
    // from 0.4 mm the minus button leads to 0.
    layout->addWidget(stepper(QStringLiteral("−"), QStringLiteral("Minus"), -10));
    layout->addWidget(ABox, 1);
    layout->addWidget(stepper(QStringLiteral("+"), QStringLiteral("Plus"), 10));
    return row;
}

QString fontText(const ReportFont& AFont)
{
    // The size is written in the operator's locale, so a German one shows 8.5 as "8,5".
    return QStringLiteral("%1, %2 pt").arg(AFont.family, QLocale().toString(AFont.pointSize));
}

// The first entry doubles as the fallback: syncPanel() shows it for an alignment that is not in
// this table.
const std::pair<const char*, Qt::Alignment> AlignmentChoices[] = {
    {"Links", Qt::AlignLeft}, {"Zentriert", Qt::AlignHCenter}, {"Rechts", Qt::AlignRight}};

} // namespace

// Gives the operator a readable name for an object. A memo is named after a known field in its
// text; failing that, its own shortened text serves.
QString DesignerCaption(const ReportObject& AObject)
{
    switch (AObject.kind) {
    case ReportObject::Kind::Picture:
        return QStringLiteral("Bild");
    case ReportObject::Kind::Line:
        return QStringLiteral("Linie");
    case ReportObject::Kind::Shape:
        return QStringLiteral("Rahmen");
    case ReportObject::Kind::QrCode:
        return QStringLiteral("QR-Code");
    case ReportObject::Kind::Memo:
        break;
    }
    static const std::pair<const char*, const char*> fields[] = {
        {"[TicketDaten.\"Ticketcode\"]", "Ticketcode"},
        {"[TicketDaten.\"Dauer\"]", "Dauer"},
        {"[TicketDaten.\"Geraete\"]", "Geräte"},
        {"[TicketDaten.\"Betrag\"]", "Betrag"},
        {"[TicketDaten.\"Nachdruck\"]", "Nachdruck"},
        {"[Date]", "Datum"},
        {"[Hotspot]", "Hotspot"},
        {"[PAGE]", "Seitenzahl"},
    };
    // The order of the table decides, not the order in the text: a memo with "[Date]" followed by
    // the amount field is called "Betrag". The match is case-sensitive.
    for (const auto& [expression, caption] : fields)
        if (AObject.text.contains(QLatin1String(expression)))
            return QString::fromUtf8(caption);
    // simplified() turns line breaks into single blanks, so a memo of several lines still fits one
    // list row.
    QString text = AObject.text.simplified();
    // A text of 25 characters is cut to 23 plus the ellipsis, 24 in all; one of 24 stays whole.
    if (text.size() > 24)
        text = text.left(23) + QChar(0x2026);
    return text.isEmpty() ? QStringLiteral("Text") : QStringLiteral("Text „%1“").arg(text);
}

QString DesignerCaption(const ReportBand& ABand)
{
    switch (ABand.kind) {
    case ReportBand::Kind::MasterData:
        return QStringLiteral("Ticketbereich (je Ticket)");
    case ReportBand::Kind::PageFooter:
        return QStringLiteral("Fußbereich (je Seite)");
    case ReportBand::Kind::ReportTitle:
        break;
    }
    return QStringLiteral("Kopfbereich");
}

// Builds the widgets, connects them, and ends with syncPanel(), which needs all of them to exist
// and disables the fields, since no report is set yet.
ReportDesigner::ReportDesigner(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Druckvorlage bearbeiten"));
    setModal(true);
    // The designed size; fitToScreen makes it smaller on smaller screens.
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
    addAction(QStringLiteral("actAddText"), QStringLiteral("Text"),
              [this] { addObject(ReportObject::Kind::Memo); });
    addAction(QStringLiteral("actAddPicture"), QStringLiteral("Bild…"), [this] { choosePicture(); });
    addAction(QStringLiteral("actAddLine"), QStringLiteral("Linie"),
              [this] { addObject(ReportObject::Kind::Line); });
    addAction(QStringLiteral("actAddShape"), QStringLiteral("Rechteck"),
              [this] { addObject(ReportObject::Kind::Shape); });
    addAction(QStringLiteral("actAddQrCode"), QStringLiteral("QR-Code"),
              [this] { addObject(ReportObject::Kind::QrCode); });
    addAction(QStringLiteral("actDelete"), QStringLiteral("Löschen"), [this] { deleteSelected(); });
    toolBar->addSeparator();
    // accept() ends in done(), so the close handler is asked here as well.
    addAction(QStringLiteral("actClose"), QStringLiteral("Schließen"), [this] { accept(); });

    FCanvas = new DesignerCanvas(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("designerScroll"));
    scroll->setBackgroundRole(QPalette::Dark);
    // The scroll area is not set to resize its widget, so the canvas keeps its own size and is
    // scrolled when it is larger than the view.
    scroll->setWidget(FCanvas);

    // The property panel scrolls, so that it fits low and narrow screens alike.
    FPanelScroll = new QScrollArea(this);
    FPanelScroll->setObjectName(QStringLiteral("designerPropertiesScroll"));
    // The panel takes the width of the view, which is why the horizontal scroll bar can be
    // switched off.
    FPanelScroll->setWidgetResizable(true);
    FPanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPanelScroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(FPanelScroll->viewport(), QScroller::TouchGesture);
    auto* panel = new QWidget(FPanelScroll);
    panel->setObjectName(QStringLiteral("designerProperties"));
    FPanelScroll->setWidget(panel);
    FPanelScroll->setMinimumWidth(340);
    auto* panelLayout = new QVBoxLayout(panel);
    FObjects = new QListWidget(panel);
    FObjects->setObjectName(QStringLiteral("lstObjects"));
    FObjects->setMinimumHeight(200);
    QScroller::grabGesture(FObjects->viewport(), QScroller::TouchGesture);
    // Listens to clicks, not to changes of the current row: syncObjectList() sets that row itself
    // and would otherwise trigger a new selection. The item's second data value tells a band from
    // an object.
    connect(FObjects, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        const QString name = AItem->data(Qt::UserRole).toString();
        if (AItem->data(Qt::UserRole + 1).toBool())
            selectBand(name);
        else
            selectObject(name);
    });
    panelLayout->addWidget(FObjects);
    auto* form = new QFormLayout;
    panelLayout->addLayout(form);
    panelLayout->addStretch();
    FNameLabel = new QLabel(panel);
    FNameLabel->setWordWrap(true);
    FNameLabel->setObjectName(QStringLiteral("labObjectName"));
    FLeft = makeMmBox(panel, QStringLiteral("edLeft"));
    FTop = makeMmBox(panel, QStringLiteral("edTop"));
    FWidth = makeMmBox(panel, QStringLiteral("edWidth"));
    FHeight = makeMmBox(panel, QStringLiteral("edHeight"));
    FText = new QPlainTextEdit(panel);
    FText->setObjectName(QStringLiteral("edText"));
    FFontButton = new QPushButton(panel);
    FFontButton->setObjectName(QStringLiteral("btnFont"));
    FColorButton = new QPushButton(QStringLiteral("Farbe…"), panel);
    FColorButton->setObjectName(QStringLiteral("btnColor"));
    FAlignment = new QComboBox(panel);
    FAlignment->setObjectName(QStringLiteral("cbAlignment"));
    // Filled before its signal is connected below; the first entry changes the current index,
    // which must not count as input.
    for (const auto& [text, value] : AlignmentChoices)
        FAlignment->addItem(QString::fromUtf8(text), int(value));
    FFrame = new QCheckBox(QStringLiteral("Rahmen"), panel);
    FFrame->setObjectName(QStringLiteral("cbFrame"));
    FModule = makeMmBox(panel, QStringLiteral("edModule"));
    // Modules need finer values than positions, so decimals, step and range from makeMmBox() are
    // replaced. The range is the one setSelectedModuleSize() clamps to.
    FModule->setDecimals(3);
    FModule->setSingleStep(0.05);
    FModule->setRange(0.1, 5);
    // A screen reader names a field by its row's caption, which Qt does not pass on from a form
    // row (and a field of millimetres sits inside the row of its step buttons); the label and the
    // font button read their own texts.
    const auto addField = [form](const QString& ACaption, QWidget* AField, QWidget* ARow) {
        AField->setAccessibleName(ACaption);
        form->addRow(ACaption, ARow);
    };
    FObjects->setAccessibleName(QStringLiteral("Objekte"));
    form->addRow(QStringLiteral("Objekt"), FNameLabel);
    addField(QStringLiteral("Links"), FLeft, withStepButtons(FLeft));
    addField(QStringLiteral("Oben"), FTop, withStepButtons(FTop));
    addField(QStringLiteral("Breite"), FWidth, withStepButtons(FWidth));
    addField(QStringLiteral("Höhe"), FHeight, withStepButtons(FHeight));
    addField(QStringLiteral("Text"), FText, FText);
    form->addRow(QStringLiteral("Schrift"), FFontButton);
    form->addRow(QString(), FColorButton);
    addField(QStringLiteral("Ausrichtung"), FAlignment, FAlignment);
    form->addRow(QString(), FFrame);
    addField(QStringLiteral("Modul"), FModule, FModule);

    // One handler serves all four boxes and reads them together. Without the FSyncing test,
    // filling the first box for a newly selected object would give that object the other three
    // values of the one selected before.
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
    // The box knows only all or nothing. A frame on some sides shows as checked, and switching it
    // off and on again gives a frame on all sides.
    connect(FFrame, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!FSyncing)
            setSelectedFrame(AOn ? FrameAll : FrameNone);
    });
    connect(FModule, &QDoubleSpinBox::valueChanged, this, [this](double AValue) {
        if (!FSyncing)
            setSelectedModuleSize(AValue);
    });

    FBody = new QBoxLayout(QBoxLayout::LeftToRight);
    // The stretch gives spare room to the page, not to the panel.
    FBody->addWidget(scroll, 1);
    FBody->addWidget(FPanelScroll);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addLayout(FBody, 1);
    syncPanel();
}

ReportDesigner::~ReportDesigner() = default;

// Starts afresh with a report, or with none when null: no object is selected, nothing counts as
// modified, and the first band becomes current so that new objects have a place. It emits no
// selectionChanged.
void ReportDesigner::setReport(Report* AReport)
{
    FReport = AReport;
    FSelectedObject.clear();
    FCurrentBand.clear();
    FModified = false;
    // An empty template has no page of its own worth keeping, so it gets the default one. This
    // does not count as an edit.
    if (FReport && FReport->reportTemplate().isEmpty())
        FReport->reportTemplate().page = FDefaultPage;
    if (ReportTemplate* model = editedTemplate(); model && !model->bands.empty())
        FCurrentBand = model->bands.front().name;
    FCanvas->updateSize();
    syncPanel();
}

// Returns the dialog's result once it is closed. The edits are in the report's template whatever
// that result is.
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

// Looked up by name each time, because adding or erasing objects can move the others in memory. Do
// not keep the pointer across such a change.
ReportObject* ReportDesigner::selectedMutable() const
{
    ReportTemplate* model = editedTemplate();
    return model && !FSelectedObject.isEmpty() ? model->findObject(FSelectedObject) : nullptr;
}

const ReportObject* ReportDesigner::selected() const
{
    return selectedMutable();
}

// Returns false for an unknown name and leaves the selection as it was. Otherwise the object's
// band becomes the current one too, so the next new object lands beside it.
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

// Drops the selected object, since the panel and the list show the band only while no object is
// selected.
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

// The current band stays, so new objects still go where the operator last worked.
void ReportDesigner::clearSelection()
{
    FSelectedObject.clear();
    syncPanel();
    emit selectionChanged();
}

// Takes the current band if it still exists, otherwise the first one, creating it when the
// template has none. Returns null only without a report. The pointer goes into the template's list
// of bands and holds until that list changes.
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

// Adds an object with starting values for its kind to the current band, selects it and returns its
// name, or an empty string when no report is set.
QString ReportDesigner::addObject(ReportObject::Kind AKind)
{
    ReportBand* band = bandForNewObject();
    if (!band)
        return {};
    // Indexed by the number of the kind, so the entries must stand in the order of
    // ReportObject::Kind's values.
    static const QString prefixes[] = {QStringLiteral("Memo"), QStringLiteral("Picture"),
                                       QStringLiteral("Line"), QStringLiteral("Shape"),
                                       QStringLiteral("QrCode")};
    ReportObject object;
    object.kind = AKind;
    object.name = editedTemplate()->uniqueName(prefixes[int(AKind)]);
    object.font = FDefaultFont;
    switch (AKind) {
    case ReportObject::Kind::Memo:
        object.rect = QRectF(2, 2, 50, 5);
        object.text = QStringLiteral("Text");
        break;
    case ReportObject::Kind::Picture:
        object.rect = QRectF(2, 2, 40, 30);
        object.penWidth = 0;
        break;
    case ReportObject::Kind::Line:
        // A height of 0 makes the line horizontal.
        object.rect = QRectF(2, 2, 50, 0);
        break;
    case ReportObject::Kind::Shape:
        object.rect = QRectF(2, 2, 50, 20);
        break;
    case ReportObject::Kind::QrCode:
        object.rect = QRectF(2, 2, 25, 25);
        object.text = FDefaultQrText;
        object.penWidth = 0;
        break;
    }
    band->objects.push_back(object);
    // Must come before setSelectedGeometry(), which works on the selected object. In a band 15 mm
    // high, a QR code of 25 x 25 mm at 2, 2 ends up 15 mm high at the band's top.
    selectObject(object.name);
    setSelectedGeometry(object.rect); // fits it into a small band
    // Called here as well, because setSelectedGeometry() returns early when the object already
    // fits and then announces nothing.
    edited();
    return object.name;
}

QString ReportDesigner::addPicture(const QByteArray& AData, ReportPicture::Format AFormat)
{
    // The picture is made before the object, so an exception from it leaves no empty picture
    // object in the template.
    auto picture = ReportPicture::fromData(AData, AFormat);
    const QString name = addObject(ReportObject::Kind::Picture);
    if (ReportObject* object = selectedMutable()) {
        object->picture = std::move(picture);
        edited();
    }
    return name;
}

// Brings the wanted rectangle into the band, rounds it to tenths and stores it. Boxes, keys and
// new objects all pass through here.
void ReportDesigner::setSelectedGeometry(const QRectF& ARect)
{
    ReportTemplate* model = editedTemplate();
    ReportBand* band = nullptr;
    ReportObject* object = model ? model->findObject(FSelectedObject, &band) : nullptr;
    if (!object)
        return;
    // Objects stay inside their band: what is outside would print over the next band.
    const double bandWidth = model->page.printableWidth();
    // The size is limited first, then the position to the room that is left, so an object pushed
    // over the edge moves back instead of shrinking: in a band 80 mm wide, an object 20 mm wide
    // put at 70 goes to 60.
    const double width = roundToTenth(std::clamp(ARect.width(), 0.0, bandWidth));
    const double height = roundToTenth(std::clamp(ARect.height(), 0.0, band->height));
    const double left = roundToTenth(std::clamp(ARect.left(), 0.0, bandWidth - width));
    const double top = roundToTenth(std::clamp(ARect.top(), 0.0, band->height - height));
    const QRectF rect(left, top, width, height);
    // Nudging an object that already touches the band's edge ends here and does not mark the
    // template as modified.
    if (rect == object->rect)
        return;
    object->rect = rect;
    // Writes the limited values back into the boxes, which may still show what was typed.
    syncPanel();
    edited();
}

// The size stays as it is; how far the object can go is decided in setSelectedGeometry().
void ReportDesigner::moveSelected(double ADx, double ADy)
{
    if (const ReportObject* object = selected())
        setSelectedGeometry(object->rect.translated(ADx, ADy));
}

void ReportDesigner::setSelectedText(const QString& AText)
{
    ReportObject* object = selectedMutable();
    if (!object || !hasText(*object) || object->text == AText)
        return;
    object->text = AText;
    // The object's caption comes from its text, so the list and the name label have to follow.
    syncPanel();
    edited();
}

void ReportDesigner::setSelectedFont(const ReportFont& AFont)
{
    ReportObject* object = selectedMutable();
    // A point size of 0 or less is refused; QFont reports -1 for a font whose size is set in
    // pixels.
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
    // Only the horizontal part is replaced: bottom left with a new alignment of right becomes
    // bottom right.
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
    // The mask drops bits that stand for no side of the frame.
    object->frame = AFrame & FrameAll;
    syncPanel();
    edited();
}

void ReportDesigner::setSelectedModuleSize(double AMillimetres)
{
    ReportObject* object = selectedMutable();
    // Clamped, then rounded to the three decimals of the field: 7 becomes 5, and 0.42349 becomes
    // 0.423.
    const double size = std::round(std::clamp(AMillimetres, 0.1, 5.0) * 1000.0) / 1000.0;
    if (!object || object->kind != ReportObject::Kind::QrCode || object->moduleSize == size)
        return;
    object->moduleSize = size;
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
    // The distance from the first object gives the index to erase. The object pointer must not be
    // used after this line.
    band->objects.erase(band->objects.begin() + (object - band->objects.data()));
    // The name is cleared before syncPanel(), which then shows the current band instead.
    FSelectedObject.clear();
    syncPanel();
    emit selectionChanged();
    edited();
    return true;
}

// QDialog's accept(), reject(), the Escape key and the window's close button lead here, so this is
// the one place where the handler can keep the dialog open by returning false. Without a handler
// it just closes.
void ReportDesigner::done(int AResult)
{
    if (FCloseHandler && !FCloseHandler())
        return;
    QDialog::done(AResult);
}

// Fitted at each showing, before shown() is emitted, so whoever listens finds the dialog at its
// size.
void ReportDesigner::showEvent(QShowEvent* AEvent)
{
    fitToScreen();
    QDialog::showEvent(AEvent);
    emit shown();
}

void ReportDesigner::fitToScreen()
{
    // The parent's screen counts, because a dialog not yet shown may still be assigned to another
    // one.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The window frame takes its share of the room too.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Each direction is limited by itself: with 1024 x 768 available and a frame of 2 x 32, the
    // dialog gets 1022 x 736.
    const QSize fits = QSize(1100, 800).boundedTo(room.size() - frame);
    resize(fits);
    move(room.center() - QPoint(fits.width() / 2, fits.height() / 2));
}

void ReportDesigner::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    // A resize can arrive before the constructor has made this layout.
    if (!FBody)
        return;
    // Upright screens get the panel under the page, wide ones beside it.
    const bool upright = AEvent->size().width() < AEvent->size().height();
    FBody->setDirection(upright ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Both limits are set every time, so that the one for the other direction is lifted when the
    // screen is turned. At 800 x 1280 the panel lies below and takes at most 640 in height; at
    // 1100 x 800 it stands beside the page, at most 420 wide.
    FPanelScroll->setMaximumHeight(upright ? AEvent->size().height() / 2 : QWIDGETSIZE_MAX);
    FPanelScroll->setMaximumWidth(upright ? QWIDGETSIZE_MAX : 420);
}

// Only keys the focused widget did not use arrive here, so the arrows and Delete still edit text
// inside a field. Arrows move by 1 mm, with Ctrl by 0.1 mm.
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
        // Other keys go on to QDialog, which closes on Escape.
        QDialog::keyPressEvent(AEvent);
    }
}

// To be called after the change is complete, since listeners to templateEdited() may read the
// template at once. Merely selecting something calls syncPanel() without this, so it does not
// count as a modification.
void ReportDesigner::edited()
{
    FModified = true;
    FCanvas->update();
    emit templateEdited();
}

// Lists each band followed by its indented objects, and marks the row of the selection.
void ReportDesigner::syncObjectList()
{
    struct TEntry
    {
        QString Text;
        QString Name;
        bool Band;
    };
    std::vector<TEntry> entries;
    if (const ReportTemplate* model = editedTemplate()) {
        for (const ReportBand& band : model->bands) {
            entries.push_back(
                {QStringLiteral("%1  (%2)").arg(DesignerCaption(band), band.name), band.name, true});
            for (const ReportObject& object : band.objects)
                entries.push_back({QStringLiteral("    %1  (%2)").arg(DesignerCaption(object), object.name),
                                   object.name, false});
        }
    }
    // Rebuilt only when the entries changed: a click on an entry must not delete it under the click.
    bool same = FObjects->count() == int(entries.size());
    // Comparing the texts is enough: they contain the name, and the indent tells objects from
    // bands. With different counts the loop does not run, so the index stays within both lists.
    for (int i = 0; same && i < FObjects->count(); ++i)
        same = FObjects->item(i)->text() == entries[size_t(i)].Text;
    if (!same) {
        FObjects->clear();
        for (const TEntry& entry : entries) {
            auto* item = new QListWidgetItem(entry.Text, FObjects);
            item->setData(Qt::UserRole, entry.Name);
            item->setData(Qt::UserRole + 1, entry.Band);
            if (entry.Band) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
        }
    }
    // From here on rows and entries match one to one, whether the list was rebuilt or kept.
    for (int i = 0; i < FObjects->count(); ++i) {
        const TEntry& entry = entries[size_t(i)];
        // A band's row is marked only while no object is selected; otherwise the object's own row
        // is.
        if (entry.Band ? FSelectedObject.isEmpty() && entry.Name == FCurrentBand
                       : entry.Name == FSelectedObject)
            FObjects->setCurrentRow(i);
    }
}

// Brings the panel, the list and the canvas in line with the selection without changing the
// template. Without a selected object the geometry boxes are disabled but keep their last values.
void ReportDesigner::syncPanel()
{
    // Must be set before the first field is filled and reset at the end; an early return in
    // between would leave the fields deaf to the operator.
    FSyncing = true;
    const ReportObject* object = selected();
    const bool isMemo = object && object->kind == ReportObject::Kind::Memo;
    const bool isQrCode = object && object->kind == ReportObject::Kind::QrCode;
    ReportTemplate* model = editedTemplate();
    const ReportBand* band = model && !object ? model->findBand(FCurrentBand) : nullptr;
    FNameLabel->setText(object ? QStringLiteral("%1 (%2)").arg(DesignerCaption(*object), object->name)
                        : band ? QStringLiteral("%1 (%2)").arg(DesignerCaption(*band), band->name)
                               : FCurrentBand);
    syncObjectList();
    for (QDoubleSpinBox* box : {FLeft, FTop, FWidth, FHeight})
        box->setEnabled(object);
    for (QWidget* widget : {static_cast<QWidget*>(FFontButton), static_cast<QWidget*>(FColorButton),
                            static_cast<QWidget*>(FAlignment), static_cast<QWidget*>(FFrame)})
        widget->setEnabled(isMemo);
    FText->setEnabled(isMemo || isQrCode);
    FModule->setEnabled(isQrCode);
    if (isQrCode)
        FModule->setValue(object->moduleSize);
    if (object) {
        FLeft->setValue(object->rect.left());
        FTop->setValue(object->rect.top());
        FWidth->setValue(object->rect.width());
        FHeight->setValue(object->rect.height());
    }
    if (isMemo || isQrCode) {
        // Setting the same text again would throw the cursor to the start and clear the undo
        // history while the operator is typing.
        if (FText->toPlainText() != object->text)
            FText->setPlainText(object->text);
    }
    if (isMemo) {
        FFontButton->setText(fontText(object->font));
        // An alignment missing from the choices, such as justified, gives -1 and is shown as the
        // first entry; the object keeps its own until the operator picks another.
        FAlignment->setCurrentIndex(
            std::max(0, FAlignment->findData(int(object->alignment & Qt::AlignHorizontal_Mask))));
        FFrame->setChecked(object->frame != FrameNone);
    } else {
        // Lines, shapes and pictures have no text, so that of the object selected before must not
        // stay visible.
        if (!isQrCode)
            FText->clear();
        FFontButton->setText(QString());
    }
    FSyncing = false;
    // Repainted here too, since a new selection does not pass through edited().
    FCanvas->update();
}

void ReportDesigner::chooseFont()
{
    const ReportObject* object = selected();
    if (!object)
        return;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, object->font.toQFont(), this, QStringLiteral("Schrift"));
    if (!ok)
        return;
    // Starts from the object's font, so what the dialog does not return, such as the colour, is
    // kept.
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
    const QColor color = QColorDialog::getColor(object->font.color, this, QStringLiteral("Schriftfarbe"));
    // Cancelling the dialog gives an invalid colour.
    if (!color.isValid())
        return;
    ReportFont font = object->font;
    font.color = color;
    setSelectedFont(font);
}

// Asks for an image file and adds it as a new picture object; cancelling does nothing.
void ReportDesigner::choosePicture()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Bild einfügen"), QString(),
                                                          QStringLiteral("Bilder (*.png *.svg)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A file that cannot be opened and an EReportError from its content end in the same warning.
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw EReportError(file.errorString());
        // The suffix alone decides, in capitals or not: ".SVG" is read as SVG, anything else as
        // PNG.
        const bool svg =
            QFileInfo(fileName).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
        addPicture(file.readAll(), svg ? ReportPicture::Format::Svg : ReportPicture::Format::Png);
    } catch (const EReportError& e) {
        Warning(QStringLiteral("Das Bild kann nicht geladen werden: %1").arg(e.message()));
    }
}

} // namespace zelvo
