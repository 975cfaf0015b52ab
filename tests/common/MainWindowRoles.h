#pragma once

// The main window's controls whose fixed names do not say what they are, by their role: a test
// reads "the count badge is hidden", not "Rectangle3 is hidden". docs/architecture.md lists
// every fixed name with its role; the tests of the names themselves keep the names.

#include "PirkoMainU.h"

#include <QList>

namespace zelvo::test {

// Home page: the four tiles, and all of them in the order of their grid.
inline auto* TicketTile(const TfrmMain& AWindow)
{
    return AWindow.Layout1;
}
inline auto* CheckTile(const TfrmMain& AWindow)
{
    return AWindow.Layout2;
}
inline auto* CancelTile(const TfrmMain& AWindow)
{
    return AWindow.Layout3;
}
inline auto* DeductionTile(const TfrmMain& AWindow)
{
    return AWindow.Layout4;
}
inline QList<QToolButton*> Tiles(const TfrmMain& AWindow)
{
    return {AWindow.Layout1, AWindow.Layout2, AWindow.Layout3, AWindow.Layout4};
}

// Ticket page: the buttons in catalogue order, the count badge on the first one and its text.
inline QList<QPushButton*> TicketButtons(const TfrmMain& AWindow)
{
    return {AWindow.SpeedButton2, AWindow.SpeedButton3, AWindow.SpeedButton4,  AWindow.SpeedButton7,
            AWindow.SpeedButton8, AWindow.SpeedButton9, AWindow.SpeedButton10, AWindow.SpeedButton11};
}
// The button of the catalogue's kind AIndex (0 = first).
inline QPushButton* TicketButton(const TfrmMain& AWindow, int AIndex)
{
    return TicketButtons(AWindow).at(AIndex);
}
inline auto* CountBadge(const TfrmMain& AWindow)
{
    return AWindow.Rectangle3;
}
inline auto* CountBadgeText(const TfrmMain& AWindow)
{
    return AWindow.Label16;
}

// Preview page: "Drucken". Designer page: "Speichern".
inline auto* PrintButton(const TfrmMain& AWindow)
{
    return AWindow.Button1;
}
inline auto* DesignerSaveButton(const TfrmMain& AWindow)
{
    return AWindow.Button2;
}

// Options page, group "Ticket": its "Standard wiederherstellen" (the print template's has a
// name of its own, btnTemplateStandard).
inline auto* TicketStandardButton(const TfrmMain& AWindow)
{
    return AWindow.SpeedButton13;
}

// The slide-in menu's entries.
inline auto* DesignerMenuEntry(const TfrmMain& AWindow)
{
    return AWindow.ListBoxItem2;
}
inline auto* OptionsMenuEntry(const TfrmMain& AWindow)
{
    return AWindow.ListBoxItem3;
}
inline auto* ExitMenuEntry(const TfrmMain& AWindow)
{
    return AWindow.ListBoxItem4;
}
inline auto* LogOffMenuEntry(const TfrmMain& AWindow)
{
    return AWindow.ListBoxItem5;
}

} // namespace zelvo::test
