#pragma once

// The pages of the main window's page control (tcMain), in index order: the order in which the
// window adds them, which MainWindowTest holds to.

namespace zelvo {

enum class TMainPage
{
    TicketMenu,     // tiTicketMenu: home, the four tiles
    CreateTicket,   // tiCreateTicket: the ticket buttons
    TicketVorschau, // tiTicketVorschau: print preview
    CheckCancel,    // tiCheckCancel: check or cancel a ticket
    CancelTicket,   // tiCancelTicket: background only
    Abschlag,       // tiAbschlag: background only
    PrintDesigner,  // tiPrintDesigner: the print template as text
    Options,        // tiOptions
    Log,            // tiLog
    Sales,          // tiSales: the sales of a day
    Shift,          // tiShift: the shift report after a log off
};

constexpr int PageIndex(TMainPage APage)
{
    return static_cast<int>(APage);
}

} // namespace zelvo
