// Program entry: the application object, the units' start-up, the main window
// and the message loop (ProgramMain, shared with the demo driver), or one of
// the terminal commands: the version and help (InfoCommand) and the update
// check of a release script (VerifyUpdateCommand).

#include "InfoCommand.h"
#include "ProgramMain.h"
#include "VerifyUpdateCommand.h"

int main(int argc, char** argv)
{
    if (zelvo::IsInfoCommand(argc, argv))
        return zelvo::InfoCommand(argc, argv);
    if (zelvo::IsVerifyUpdateCommand(argc, argv))
        return zelvo::VerifyUpdateCommand(argc, argv);
    return zelvo::ProgramMain(argc, argv);
}
