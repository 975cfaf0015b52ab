#include "TMessageDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

namespace {

// Light text on the program's dark ground (contrast above 12:1), buttons of
// white on a dark teal (above 5:1), and a focus ring that follows the
// buttons' rounded shape.
const QString KStyle = QStringLiteral(R"(
QDialog#MessageDialog { background: #0d2436; }
QFrame#MessageCard {
    background: #16324a; border: 2px solid #3fb8af; border-radius: 16px;
}
QLabel#MessageText {
    background: transparent; border: none; color: #f2f7f6; font-size: 20px;
}
QLabel#MessageIcon { background: transparent; border: none; }
QPushButton {
    background: #1f7a70; color: #ffffff; border: 3px solid transparent; border-radius: 12px;
    min-height: 52px; min-width: 140px; padding: 0 22px; font-size: 20px;
}
QPushButton:hover { background: #23897d; }
QPushButton:pressed { background: #165a53; }
QPushButton:focus { border-color: #ffd166; }
)");

constexpr int KIconSize = 48;
constexpr int KCardMaxWidth = 640;
// The card's shadow: it falls KShadowDrop pixels down and fades out over KShadowSpread pixels
// around the card; over a window the box leaves it room.
constexpr int KShadowDrop = 8;
constexpr int KShadowSpread = 24;
constexpr int KShadowRoom = 48;
constexpr int KCardRadius = 16;

const QColor KDimming(0, 0, 0, 140);
const QColor KGround(0x0d, 0x24, 0x36);

// The dimming of the window under a box: a child of that window, so it is drawn into the window's
// own picture instead of a second window-sized one.
class TCover : public QWidget
{
public:
    explicit TCover(QWidget* AHost) : QWidget(AHost)
    {
        setObjectName(QStringLiteral("MessageCover"));
        setGeometry(AHost->rect());
        AHost->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void paintEvent(QPaintEvent* AEvent) override { QPainter(this).fillRect(AEvent->rect(), KDimming); }
};

QString DialogTitle(TDialogKind AKind)
{
    switch (AKind) {
    case TDialogKind::Information:
        return QStringLiteral("Information");
    case TDialogKind::Warning:
        return QStringLiteral("Warnung");
    case TDialogKind::Error:
        return QStringLiteral("Fehler");
    case TDialogKind::Question:
        return QStringLiteral("Frage");
    case TDialogKind::Message:
        break;
    }
    return QApplication::applicationDisplayName();
}

// The window the box belongs to: the one in front, or else the shown main window.
QWidget* HostWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("frmMain"))
            return w;
    return nullptr;
}

// Technical texts hold long runs without blanks (addresses, commands); they
// may break after their separators instead of running out of the box.
QString Breakable(const QString& AText)
{
    QString r;
    r.reserve(AText.size() + AText.size() / 8);
    int run = 0;
    for (const QChar c : AText) {
        r.append(c);
        run = c.isSpace() ? 0 : run + 1;
        if (run > 24 && QStringLiteral("/;:&?=,.").contains(c))
            r.append(QChar(0x200B));
    }
    return r;
}

} // namespace

QPixmap TMessageDialog::Icon(TDialogKind AKind, int ASize)
{
    QColor ground;
    QColor mark(Qt::white);
    QString glyph;
    switch (AKind) {
    case TDialogKind::Information:
        ground = QColor(0x2a, 0x9d, 0x8f);
        glyph = QStringLiteral("i");
        break;
    case TDialogKind::Warning:
        ground = QColor(0xe9, 0xc4, 0x6a);
        mark = QColor(0x10, 0x21, 0x2c);
        glyph = QStringLiteral("!");
        break;
    case TDialogKind::Error:
        ground = QColor(0xd6, 0x45, 0x45);
        glyph = QStringLiteral("×");
        break;
    case TDialogKind::Question:
        ground = QColor(0x3a, 0x86, 0xff);
        glyph = QStringLiteral("?");
        break;
    case TDialogKind::Message:
        return {};
    }
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(ASize, ASize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawEllipse(QRectF(1, 1, ASize - 2, ASize - 2));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(ASize * 5 / 8);
    p.setFont(font);
    p.setPen(mark);
    p.drawText(QRectF(0, 0, ASize, ASize), Qt::AlignCenter, glyph);
    return pixmap;
}

TMessageDialog::TMessageDialog(TDialogKind AKind, const QString& AText, QWidget* AHost)
    : QDialog(AHost ? AHost : HostWindow()), FKind(AKind)
{
    setObjectName(QStringLiteral("MessageDialog"));
    setWindowTitle(DialogTitle(AKind));
    setStyleSheet(KStyle);

    // Over its window the box is the card and its shadow on the dimmed window, without a frame,
    // so the card stands out the same on every platform, a window manager or none.
    QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    if (host && host->isVisible()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        FHost = host;
    }

    FCard = new QFrame(this);
    FCard->setObjectName(QStringLiteral("MessageCard"));
    FCard->setMaximumWidth(KCardMaxWidth);

    auto* icon = new QLabel(FCard);
    icon->setObjectName(QStringLiteral("MessageIcon"));
    icon->setPixmap(Icon(AKind, KIconSize));
    icon->setFixedSize(KIconSize, KIconSize);
    icon->setVisible(AKind != TDialogKind::Message);

    FText = new QLabel(Breakable(AText), FCard);
    FText->setObjectName(QStringLiteral("MessageText"));
    FText->setTextFormat(Qt::PlainText);
    FText->setWordWrap(true);
    FText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FText->setMinimumWidth(320);

    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(FText, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    QPushButton* safe = nullptr;
    if (AKind == TDialogKind::Question) {
        AddButton(QStringLiteral("Ja"), true);
        // A question guards something that cannot be undone: Enter says no.
        safe = AddButton(QStringLiteral("Nein"), false);
    } else {
        safe = AddButton(QStringLiteral("OK"), true);
    }
    for (QPushButton* b : FButtons)
        buttons->addWidget(b);
    safe->setDefault(true);
    safe->setFocus();

    auto* card = new QVBoxLayout(FCard);
    card->setContentsMargins(24, 22, 24, 18);
    card->setSpacing(20);
    card->addLayout(top);
    card->addLayout(buttons);

    // Centred between stretches, not by alignment: a row asks the card for its height at the
    // width it really gets, so a wrapped text keeps all its lines.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(FCard);
    row->addStretch();
    auto* outer = new QVBoxLayout(this);
    const int margin = FHost ? KShadowRoom : 24;
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

TMessageDialog::~TMessageDialog()
{
    delete FCover;
}

QPushButton* TMessageDialog::AddButton(const QString& AText, bool AAnswer)
{
    auto* b = new QPushButton(AText, FCard);
    b->setObjectName(AAnswer ? QStringLiteral("MessageYes") : QStringLiteral("MessageNo"));
    b->setMinimumHeight(MinButtonHeight);
    b->setAutoDefault(true);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, AAnswer] {
        FAnswer = AAnswer;
        AAnswer ? accept() : reject();
    });
    FButtons.append(b);
    return b;
}

bool TMessageDialog::Ask()
{
    FAnswer = false;
    exec();
    // Closed without a button (Escape, the window's close): a message counts as read, a question
    // as answered with no.
    return FKind != TDialogKind::Question || FAnswer;
}

void TMessageDialog::showEvent(QShowEvent* AEvent)
{
    if (FHost) {
        if (!FCover)
            FCover = new TCover(FHost);
        FCover->raise();
        FCover->show();
        // As wide as its card wants and as high as the card's text needs at that width, in the
        // middle of its window.
        const int width = sizeHint().width();
        QRect area(0, 0, width, layout()->totalHeightForWidth(width));
        area.moveCenter(FHost->geometry().center());
        resize(area.size());
        move(area.topLeft());
    }
    QDialog::showEvent(AEvent);
}

void TMessageDialog::hideEvent(QHideEvent* AEvent)
{
    delete FCover;
    QDialog::hideEvent(AEvent);
}

void TMessageDialog::paintEvent(QPaintEvent* AEvent)
{
    if (FHost) {
        // Around the card the box shows the windows under it with their dimming, drawn where they
        // are needed rather than kept as pictures: its window and, for a box over a box, the
        // windows under that one, lowest first. Beyond them all it shows its own ground.
        QList<QWidget*> under;
        for (QWidget* w = FHost; w;) {
            under.prepend(w);
            const auto* box = qobject_cast<TMessageDialog*>(w);
            w = box ? box->FHost.data() : nullptr;
        }
        QPainter p(this);
        p.fillRect(AEvent->rect(), KGround);
        for (QWidget* w : under) {
            const QPoint at = mapToGlobal(QPoint()) - w->mapToGlobal(QPoint());
            const QRect part = AEvent->rect().translated(at) & w->rect();
            if (!part.isEmpty())
                w->render(&p, part.topLeft() - at, QRegion(part),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    } else {
        QDialog::paintEvent(AEvent);
    }
    PaintShadow();
}

// Rounded rectangles, each a little larger than the card and faint, laid over each other: the
// shadow is darkest at the card's edge and fades outwards like a blurred one, without the
// pictures of the card a blur needs.
void TMessageDialog::PaintShadow()
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 6));
    const QRectF card = QRectF(FCard->geometry()).translated(0, KShadowDrop);
    for (int grow = KShadowSpread; grow > 0; --grow)
        p.drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), KCardRadius + grow, KCardRadius + grow);
}

} // namespace zelvo
