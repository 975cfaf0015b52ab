// The main window's shifts: one from each good login to its "Abmelden", and
// the page of the report that hands the counter over.

#include "LoginU.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "ShiftPage.h"
#include "SqliteDb.h"

#include <QVBoxLayout>

namespace zelvo {

void TfrmMain::BuildShiftPage()
{
    auto* page = new QVBoxLayout(tiShift);
    page->setContentsMargins(0, 0, 0, 0);
    fraShift = new TfraShift(tiShift);
    page->addWidget(fraShift);
    connect(fraShift, &TfraShift::Done, this, &TfrmMain::ShiftDone);
}

void TfrmMain::StartShift()
{
    FShift = TShift();
    FShift.Started = TSalesJournal::Now();
    FShift.User = GetVar(QStringLiteral("app.user"));
    FShift.HotspotId = GetVar(QStringLiteral("HotspotId"));
    FShift.LogindataId = GetVar(QStringLiteral("SubUserLogindataId"));
    try {
        TSalesJournal(*GetConn()).StartShift(FShift);
    } catch (const std::exception& e) {
        // The report at the log off still counts from this login, from the time kept here.
        LogE(QStringLiteral("StartShift:") + ExceptionMessage(e));
    }
}

void TfrmMain::EndShift()
{
    FShift.Ended = TSalesJournal::Now();
    if (FShift.Id == 0)
        return;
    try {
        TSalesJournal(*GetConn()).EndShift(FShift.Id, FShift.Ended);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("EndShift:") + ExceptionMessage(e));
    }
}

void TfrmMain::ShiftDone()
{
    SlideTo(tiTicketMenu, TTransitionDirection::Reversed);
    auto* frame = loMain->findChild<TfraLogin*>(QString(), Qt::FindDirectChildrenOnly);
    if (frame)
        frame->Reopen();
    else
        TfraLogin::Check(loMain, [this](TfraLogin* AFrame) { return Login(AFrame); });
}

} // namespace zelvo
