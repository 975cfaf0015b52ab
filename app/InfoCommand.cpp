/*
 * Recognises a command line whose single argument asks for the version or the help, and answers it
 * on standard output. The test and the answer are separate functions, and the answer reads argv[1]
 * unchecked, so it may be called only after the test has said yes.
 */
#include "InfoCommand.h"

#include "ReleaseBuild.h"

#include <cstdio>
#include <cstring>

namespace zelvo {

namespace {

bool IsVersion(const char* AArg)
{
    return std::strcmp(AArg, "--version") == 0;
}

bool IsHelp(const char* AArg)
{
    return std::strcmp(AArg, "--help") == 0 || std::strcmp(AArg, "-h") == 0;
}

constexpr const char* KHelp =
    "Usage: zelvo [localhost]\n"
    "       zelvo --verify-update ARCHIVE [VERSION]\n"
    "       zelvo --version | --help\n"
    "\n"
    "Zelvo sells and checks time-limited WiFi hotspot tickets at a counter.\n"
    "\n"
    "  localhost         developer mode: both servers on this machine, over http on port 80\n"
    "  --verify-update ARCHIVE [VERSION]\n"
    "                    check a signed update archive (ARCHIVE.sig beside it) as the\n"
    "                    installer would, for VERSION or the version word of its name\n"
    "  --version         print the version and end\n"
    "  --help            print this help and end\n";

} // namespace

bool IsInfoCommand(int argc, char** argv)
{
    // argc counts the program name too: "zelvo --help" gives 2 and matches, "zelvo --help
    // localhost" gives 3 and does not.
    return argc == 2 && (IsVersion(argv[1]) || IsHelp(argv[1]));
}

int InfoCommand(int, char** argv)
{
    // Whatever is not a help word is answered as the version request.
    if (IsHelp(argv[1])) {
        std::fputs(KHelp, stdout);
        return 0;
    }
    const QByteArray version = ProgramVersion().toUtf8();
    const QByteArray word = BuildVersionWord().toUtf8();
    if (word.isEmpty())
        std::printf("zelvo %s (development build: its version word is unknown)\n", version.constData());
    else
        std::printf("zelvo %s+%s\n", version.constData(), word.constData());
    return 0;
}

} // namespace zelvo
