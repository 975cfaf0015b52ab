#include "CheckPage.h"

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"
#include "PageButton.h"
#include "ServerCalls.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelvo {

namespace {

const QString KModeCheck = QStringLiteral("pruefen");
const QString KModeCancel = QStringLiteral("storno");
const QString KNotFound = QStringLiteral("Ticket nicht gefunden.");
// Told in the result box when a check or a cancel failed: the server may have done it or not.
const QString KCheckUnknown = QStringLiteral("Ergebnis unbekannt.\r\nDie Prüfung ist fehlgeschlagen.");
const QString KCancelUnknown =
    QStringLiteral("Ergebnis unbekannt.\r\nOb das Ticket storniert ist, zeigt „Ticket Check“.");

// The cells of the ticket record a reply holds. A reply that holds none (unreadable, cut off, not
// an object) answers nothing: the call fails rather than show a result the server did not give.
QString TicketRecord(const QString& AContext, const QString& AReply)
{
    const QString fields = JsonToDelimitedString(AReply);
    if (fields.isEmpty())
        throw Exception(AContext + QStringLiteral(":The reply holds no ticket record."));
    return fields;
}

} // namespace

TfraCheck::TfraCheck(TServerCalls& ACalls, TTabItem* APage) : QWidget(APage), FCalls(ACalls), FPage(APage)
{
    setObjectName(QStringLiteral("fraCheck"));
    Build();
    connect(edTicketCode, &QLineEdit::textChanged, this, &TfraCheck::edTicketCodeChangeTracking);
    connect(btnCheckCancel, &QPushButton::clicked, this, &TfraCheck::btnCheckCancelClick);
    connect(edTicketCode, &QLineEdit::returnPressed, this, &TfraCheck::edTicketCodeReturnPressed);
}

void TfraCheck::Build()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(40, 40, 40, 40);
    page->setSpacing(24);

    labCheckCancelTitle = Named(new TLabel(this), "labCheckCancelTitle");
    labCheckCancelTitle->setAlignment(Qt::AlignCenter);

    edTicketCode = Named(new QLineEdit(this), "edTicketCode");
    edTicketCode->setAlignment(Qt::AlignCenter);
    edTicketCode->setPlaceholderText(QStringLiteral("Ticketcode"));
    edTicketCode->setAccessibleName(edTicketCode->placeholderText());
    edTicketCode->setMaximumWidth(560);

    btnCheckCancel = Button(this, "btnCheckCancel", {});
    btnCheckCancel->setMinimumHeight(86);
    btnCheckCancel->setMaximumWidth(560);
    labCheckCancelButton = Named(new TCaption(btnCheckCancel), "labCheckCancelButton");
    labCheckCancelButton->setAlignment(Qt::AlignCenter);
    labCheckCancelButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* caption = new QVBoxLayout(btnCheckCancel);
    caption->setContentsMargins(8, 4, 8, 4);
    caption->addWidget(labCheckCancelButton);

    rectCheckCancel = Named(new QFrame(this), "rectCheckCancel");
    rectCheckCancel->setMaximumWidth(560);
    rectCheckCancel->setMinimumHeight(160);
    labCheckCancel = Named(new TLabel(rectCheckCancel), "labCheckCancel");
    labCheckCancel->setAlignment(Qt::AlignCenter);
    labCheckCancel->setWordWrap(true);
    auto* result = new QVBoxLayout(rectCheckCancel);
    result->setContentsMargins(16, 16, 16, 16);
    result->addWidget(labCheckCancel);
    // The box keeps its room while hidden: nothing moves when a result appears, so the next tap
    // lands where the operator aims.
    QSizePolicy keep = rectCheckCancel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    rectCheckCancel->setSizePolicy(keep);
    rectCheckCancel->hide();

    page->addStretch(1);
    page->addWidget(labCheckCancelTitle, 0, Qt::AlignHCenter);
    page->addWidget(edTicketCode, 0, Qt::AlignHCenter);
    page->addWidget(btnCheckCancel, 0, Qt::AlignHCenter);
    page->addWidget(rectCheckCancel, 0, Qt::AlignHCenter);
    page->addStretch(2);
    for (QWidget* w : {static_cast<QWidget*>(edTicketCode), static_cast<QWidget*>(btnCheckCancel),
                       static_cast<QWidget*>(rectCheckCancel)})
        w->setMinimumWidth(480);
}

void TfraCheck::OpenCheck()
{
    OpenCheckCancel(KModeCheck);
}

void TfraCheck::OpenCancel()
{
    OpenCheckCancel(KModeCancel);
}

void TfraCheck::OpenCheckCancel(const QString& AMode)
{
    edTicketCode->clear();
    btnCheckCancel->setEnabled(false);
    rectCheckCancel->hide();
    labCheckCancel->clear();
    SetTagString(FPage, AMode);
    const bool check = AMode == KModeCheck;
    SetCaption(labCheckCancelButton,
               check ? QStringLiteral("Ticket prüfen") : QStringLiteral("Ticket stornieren"));
    // The cancel page wears its own heading and a red button, so it is not taken for the check page.
    labCheckCancelTitle->setText(check ? QStringLiteral("Ticket Check") : QStringLiteral("Storno"));
    for (QWidget* w : {static_cast<QWidget*>(btnCheckCancel), static_cast<QWidget*>(labCheckCancelTitle)}) {
        w->setProperty("mode", AMode);
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void TfraCheck::edTicketCodeChangeTracking()
{
    // Blanks count: the request then carries them trimmed away.
    btnCheckCancel->setEnabled(!edTicketCode->text().isEmpty());
    rectCheckCancel->hide();
}

void TfraCheck::btnCheckCancelClick()
{
    const QString mode = GetTagString(FPage);
    const QString id = mode == KModeCheck ? KIdCheck : mode == KModeCancel ? KIdCancel : QString();
    if (id.isEmpty() || FCalls.IgnoredWhileRunning(id, QStringLiteral("btnCheckCancelClick")))
        return;
    const QString code = LeftStr(TrimText(edTicketCode->text()), 6);
    // A cancel cannot be undone: it is asked for first.
    if (id == KIdCancel && !Question(QStringLiteral("Ticket %1 stornieren?").arg(code)))
        return;
    FCalls.GetMethod(
        id, GetVar(QStringLiteral("HotspotId")) + QLatin1Char('|') + code, this,
        [this, id](const QString& AReply) { CheckCancelReply(id, AReply); },
        [this, id](const QString& AText) { CheckCancelFailed(id, AText); });
}

void TfraCheck::edTicketCodeReturnPressed()
{
    // Like a press of the page's button, and only when the button may be pressed.
    btnCheckCancel->click();
}

void TfraCheck::CheckCancelReply(const QString& AId, const QString& AReply)
{
    const bool check = SameText(AId, KIdCheck);
    // A reply that cannot be read answers nothing: the cancel may have happened all the same.
    try {
        check ? CheckReply(AReply) : CancelReply(AReply);
    } catch (...) {
        ShowCheckCancelResult(check ? KCheckUnknown : KCancelUnknown);
        throw;
    }
}

void TfraCheck::CheckCancelFailed(const QString& AId, const QString& AText)
{
    ShowCheckCancelResult(SameText(AId, KIdCheck) ? KCheckUnknown : KCancelUnknown);
    Error(AText);
}

void TfraCheck::CheckReply(const QString& AReply)
{
    if (Empty(AReply))
        return ShowCheckCancelResult(KNotFound);
    // id | storno | angelegt | eingeloest | abschlags_id
    const QString fields = TicketRecord(QStringLiteral("CheckReply"), AReply);
    QString text = QStringLiteral("Erstellt: ") + ExtractWord(3, fields);
    if (!Empty0(ExtractWord(4, fields)))
        text += QStringLiteral("\r\nEingelöst");
    if (!Empty0(ExtractWord(2, fields)))
        text += QStringLiteral("\r\nStorniert");
    ShowCheckCancelResult(text);
}

void TfraCheck::CancelReply(const QString& AReply)
{
    if (Empty(AReply))
        return ShowCheckCancelResult(KNotFound);
    ShowCheckCancelResult(QStringLiteral("Storniert: ") +
                          ExtractWord(3, TicketRecord(QStringLiteral("CancelReply"), AReply)));
}

void TfraCheck::ShowCheckCancelResult(const QString& AText)
{
    labCheckCancel->setText(AText);
    rectCheckCancel->show();
}

} // namespace zelvo
