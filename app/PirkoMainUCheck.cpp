// Page 3 of the main window: a ticket code is checked or cancelled, as the
// home tile that opened the page says ("pruefen" or "storno" in the page's
// TagString).

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "ServerCalls.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace zelvo {

namespace {

const QString KModeCheck = QStringLiteral("pruefen");
const QString KModeCancel = QStringLiteral("storno");
const QString KNotFound = QStringLiteral("Ticket nicht gefunden.");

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

void TfrmMain::Layout2Click()
{
    OpenCheckCancel(KModeCheck);
}

void TfrmMain::Layout3Click()
{
    OpenCheckCancel(KModeCancel);
}

void TfrmMain::OpenCheckCancel(const QString& AMode)
{
    edTicketCode->clear();
    btnCheckCancel->setEnabled(false);
    rectCheckCancel->hide();
    labCheckCancel->clear();
    SetTagString(tiCheckCancel, AMode);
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
    SlideTo(tiCheckCancel);
    edTicketCode->setFocus();
}

void TfrmMain::edTicketCodeChangeTracking()
{
    // Blanks count: the request then carries them trimmed away.
    btnCheckCancel->setEnabled(!edTicketCode->text().isEmpty());
    rectCheckCancel->hide();
}

void TfrmMain::btnCheckCancelClick()
{
    const QString mode = GetTagString(tiCheckCancel);
    const QString id = mode == KModeCheck ? KIdCheck : mode == KModeCancel ? KIdCancel : QString();
    if (id.isEmpty() || FServerCalls->IgnoredWhileRunning(id, QStringLiteral("btnCheckCancelClick")))
        return;
    const QString code = LeftStr(TrimText(edTicketCode->text()), 6);
    // A cancel cannot be undone: it is asked for first.
    if (id == KIdCancel && !Question(QStringLiteral("Ticket %1 stornieren?").arg(code)))
        return;
    GetMethod(id, GetVar(QStringLiteral("HotspotId")) + QLatin1Char('|') + code);
}

void TfrmMain::edTicketCodeReturnPressed()
{
    // Like a press of the page's button, and only when the button may be pressed.
    btnCheckCancel->click();
}

void TfrmMain::CheckReply(const QString& AReply)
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

void TfrmMain::CancelReply(const QString& AReply)
{
    if (Empty(AReply))
        return ShowCheckCancelResult(KNotFound);
    ShowCheckCancelResult(QStringLiteral("Storniert: ") +
                          ExtractWord(3, TicketRecord(QStringLiteral("CancelReply"), AReply)));
}

void TfrmMain::ShowCheckCancelResult(const QString& AText)
{
    labCheckCancel->setText(AText);
    rectCheckCancel->show();
}

} // namespace zelvo
