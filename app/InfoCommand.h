#pragma once

// "--version" and "--help": answered on the terminal before anything else starts (no display,
// no window, no database), so that scripts, package tools and a person at a shell can ask.

namespace zelvo {

bool IsInfoCommand(int argc, char** argv);
// Prints the version or the help on standard output; 0.
int InfoCommand(int argc, char** argv);

} // namespace zelvo
