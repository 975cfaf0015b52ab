#pragma once

#include <QString>

class QWidget;

namespace zelvo {

struct TDemoOptions
{
    // Where the screenshots go.
    QString ShotDir;
    // A default printer is there, so "Drucken" must print; without one the
    // program's printing failure is expected and photographed.
    bool Printer = false;
    QString User;
    QString Password;
    // Put before the name of every screenshot ("win-" for the Windows program's walk).
    QString ShotPrefix;
    // The server offers an update at every login: the walk declines it at the first, walks the
    // counter's main path (tickets, printing, check, cancel, the sales page), then logs off and
    // in again and installs it instead of ending with "Beenden". The program then restarts as
    // the update's program, which whoever started the walk watches from outside.
    bool Update = false;
};

// Walks the counter's work at the program's window as an operator would: the
// login, the tile "Ticket", three tickets of the first kind, the preview,
// "Drucken", the check of a printed code, the menu, the options page and the
// print designer, with a screenshot of each; then ends the program with
// "Beenden" (or, with AOptions.Update, installs the offered update). Returns 0
// when every step came, 1 otherwise (the failing step is logged).
int RunDemoWalk(QWidget& AWindow, const TDemoOptions& AOptions);

} // namespace zelvo
