// The ticket page: its controls, the catalogue on its buttons and the fitting of their texts.

#include "TicketPage.h"

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"
#include "PageButton.h"
#include "Report.h"
#include "ServerCalls.h"
#include "TGridLayout.h"
#include "TicketAmount.h"
#include "TicketTemplate.h"
#include "UserDataSet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <limits>

namespace zelvo {

namespace {

const QString KCrLf = QStringLiteral("\r\n");

QString Unbreakable(QString AText)
{
    return AText.replace(u' ', QChar(QChar::Nbsp));
}

// Ticket texts are drawn this large, or smaller where a button is too small.
constexpr int KTicketTextMaxPx = 26;
constexpr int KTicketTextMinPx = 11;

// The largest pixel size from AMax down to AMin at which AText, wrapped at
// word boundaries, fits into ARoom.
int FittingPixelSize(QFont AFont, const QString& AText, const QSize& ARoom, int AMax, int AMin)
{
    for (int px = AMax; px > AMin; --px) {
        AFont.setPixelSize(px);
        const QRect r = QFontMetrics(AFont).boundingRect(QRect(QPoint(0, 0), ARoom),
                                                         Qt::AlignCenter | Qt::TextWordWrap, AText);
        if (r.width() <= ARoom.width() && r.height() <= ARoom.height())
            return px;
    }
    return AMin;
}

} // namespace

TfraTickets::TfraTickets(TServerCalls* ACalls, QWidget* AParent)
    : QWidget(AParent), TicketBeleg(new Report(this)), FCalls(ACalls),
      TicketList(std::make_unique<TStringTable>()), TicketReceipt(std::make_unique<TStringTable>())
{
    setObjectName(QStringLiteral("fraTickets"));
    TicketReceipt->DefineColumns(QStringLiteral("Ticketcode|Dauer|Geraete|Betrag"));
    TicketBeleg->setObjectName(QStringLiteral("TicketBeleg"));
    udsTicket = std::make_unique<UserDataSet>(QStringLiteral("TicketDaten"), TicketFields());
    udsTicket->setValueCallback([this](const QString& AField, int ARecord) {
        return TicketDaTicketcodetenGetValue(AField, ARecord);
    });
    TicketBeleg->addDataSet(udsTicket.get());
    Build();
    connect(tbCreateTicketCount, &QSlider::valueChanged, this, &TfraTickets::tbCreateTicketCountChange);
    for (QPushButton* button : {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton7, SpeedButton8,
                                SpeedButton9, SpeedButton10, SpeedButton11})
        connect(button, &QPushButton::clicked, this, [this, button] { SpeedButton2Click(button); });
}

TfraTickets::~TfraTickets()
{
    TicketBeleg->removeDataSet(udsTicket.get());
}

void TfraTickets::Build()
{
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    GridLayout2 = Named(new TGridLayout(this), "GridLayout2");
    page->addWidget(GridLayout2, 1);

    QPushButton** buttons[] = {&SpeedButton2, &SpeedButton3, &SpeedButton4,  &SpeedButton7,
                               &SpeedButton8, &SpeedButton9, &SpeedButton10, &SpeedButton11};
    const char* names[] = {"SpeedButton2", "SpeedButton3", "SpeedButton4",  "SpeedButton7",
                           "SpeedButton8", "SpeedButton9", "SpeedButton10", "SpeedButton11"};
    const char* labels[] = {"lbTicket0", "lbTicket1", "lbTicket2", "lbTicket3",
                            "lbTicket4", "lbTicket5", "lbTicket6", "lbTicket7"};
    for (int i = 0; i < 8; ++i) {
        auto* b = Button(GridLayout2, names[i], {});
        b->setProperty("role", "ticket");
        // The label is the button's first child: the text of a ticket button
        // is found as its first child label.
        auto* label = Named(new TCaption(b), labels[i]);
        label->setProperty("role", "ticketlabel");
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* inside = new QVBoxLayout(b);
        inside->setContentsMargins(10, 10, 10, 10);
        inside->addWidget(label);
        GridLayout2->addControl(b);
        *buttons[i] = b;
        lbTicket[i] = label;
    }

    // Price tag in the corner of the first button, showing the ticket count.
    Rectangle3 = Named(new QFrame(SpeedButton2), "Rectangle3");
    Rectangle3->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* tag = new QHBoxLayout(Rectangle3);
    tag->setContentsMargins(12, 4, 12, 4);
    tag->setSizeConstraint(QLayout::SetFixedSize);
    Label16 = Named(new TLabel(Rectangle3), "Label16");
    tag->addWidget(Label16);
    Rectangle3->move(8, 8);
    Rectangle3->hide();

    tbCreateTicketCount = Named(new QSlider(Qt::Vertical, this), "tbCreateTicketCount");
    tbCreateTicketCount->setRange(1, 10);
    tbCreateTicketCount->setSingleStep(1);
    tbCreateTicketCount->setPageStep(1);
    tbCreateTicketCount->setValue(1);
    tbCreateTicketCount->setTickPosition(QSlider::TicksBothSides);
    tbCreateTicketCount->setTickInterval(1);
    tbCreateTicketCount->setMinimumWidth(70);
    // The count shows on the first button's tag and in every button's text.
    tbCreateTicketCount->setAccessibleName(QStringLiteral("Anzahl"));
    page->addWidget(tbCreateTicketCount);
}

bool TfraTickets::Active() const
{
    // The page fills its tab; the tab is a page of a page control.
    const QWidget* tab = parentWidget();
    const auto* pages = tab ? qobject_cast<const QStackedWidget*>(tab->parentWidget()) : nullptr;
    return pages && pages->currentWidget() == tab;
}

void TfraTickets::Arrange(bool ALandscape)
{
    const int m = 8;
    if (ALandscape)
        GridLayout2->setItemSize(GridLayout2->width() / 4 - m, GridLayout2->height() / 2 - m);
    else
        GridLayout2->setItemSize(GridLayout2->width() / 2 - m, GridLayout2->height() / 4 - m);
    FitTicketLabels();
}

void TfraTickets::FitTicketLabels()
{
    // One size for all buttons, the largest at which every text fits.
    int px = KTicketTextMaxPx;
    for (TLabel* label : lbTicket) {
        auto* button = label->parentWidget();
        if (button->isHidden())
            continue;
        QSize room = button->size().shrunkBy(button->layout()->contentsMargins());
        // The text is centred; on the first button it keeps clear of the price tag.
        if (label == lbTicket[0] && !Rectangle3->isHidden()) {
            const int tagBottom = Rectangle3->y() + Rectangle3->sizeHint().height() + 4;
            room.setHeight(qMin(room.height(), button->height() - 2 * tagBottom));
        }
        label->ensurePolished();
        px = FittingPixelSize(label->font(), label->text(), room.expandedTo({1, 1}), px, KTicketTextMinPx);
    }
    // The theme styles the labels; a size of their own goes in their own sheets.
    const QString sheet = QStringLiteral("font-size: %1px;").arg(px);
    for (TLabel* label : lbTicket) {
        if (label->styleSheet() != sheet)
            label->setStyleSheet(sheet);
    }
}

void TfraTickets::LoadCatalogue()
{
    FCalls->GetMethod(KIdCatalogue, GetVar(QStringLiteral("HotspotId")), this,
                      [this](const QString& AReply) { CatalogueReply(AReply); });
}

void TfraTickets::ClearCatalogue()
{
    TicketList->Clear();
}

void TfraTickets::FreeTables()
{
    TicketList.reset();
    TicketReceipt.reset();
}

void TfraTickets::CatalogueReply(const QString& AReply)
{
    if (!TicketList || !TicketReceipt)
        return;
    TicketList->FromJson(QString(), AReply);
    if (TicketList->Count() == 0) {
        LogAndError(QStringLiteral("Keine Ticket-Auswahl vorhanden."));
        return;
    }
    AssignTicketList();
    emit ShowTickets();
}

void TfraTickets::AssignTicketList()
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

QString TfraTickets::GetPriceStr(int AIndex) const
{
    return PriceStr(TicketList->GetCellByName(AIndex, QStringLiteral("preis")));
}

QString TfraTickets::PriceStr(const QString& APrice)
{
    if (Empty(APrice))
        return QStringLiteral("0,00 ") + GFormatSettings.CurrencyString;
    return FormatAmount(PriceToAmount(APrice));
}

void TfraTickets::tbCreateTicketCountChange()
{
    AssignTicketList();
}

} // namespace zelvo
