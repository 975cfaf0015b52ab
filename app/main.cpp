// Program entry: the application object, the units' start-up, the main window
// and the message loop (ProgramMain, shared with the demo driver).

#include "ProgramMain.h"

int main(int argc, char** argv)
{
    return zelvo::ProgramMain(argc, argv);
}
