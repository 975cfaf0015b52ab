#pragma once

#include <functional>

namespace zelvo {

class TfrmMain;

// The program from start to end: the application object, the units' start-up,
// the main window, the message loop and the shut-down. AShown runs once the
// window is shown, right before the message loop starts. Returns the
// program's exit status.
int ProgramMain(int& argc, char** argv, const std::function<void(TfrmMain&)>& AShown = {});

} // namespace zelvo
