#pragma once

// The calls into the system that differ between Linux and Windows, apart from files
// (PlatformFiles.h) and libraries (OnDemandLibrary.h); posix/ and windows/ hold the two
// implementations, the build takes one.

#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace zelvo {

// The IPv4 address this computer's name resolves to; empty when it resolves to none.
QString LocalHostIPv4();

// Writing to a pipe or connection whose reader is gone fails the call instead of ending the
// program (Linux ends it by a signal unless told otherwise; Windows never does).
void IgnoreBrokenPipes();

// Runs AWork on a thread of its own that keeps off the processor the calling thread runs on, where
// the program may use more than one. The system puts a new thread on its creator's processor, and
// an idle second processor took some milliseconds to take it over: start-up work begun beside
// the user-interface thread queued in front of it instead.
std::jthread StartBeside(std::function<void()> AWork);

// Starts reading the system's font configuration on a thread of its own, where the system has one
// to read before the first text can be laid out (fontconfig); an empty thread where not.
std::jthread StartFontConfiguration();

// Starts connecting to the user's session bus on a thread of its own, where the desktop has one
// (D-Bus); an empty thread where not. Needs the application object. The window's first text
// makes Qt's screen reader bridge connect to the bus, and the first window waited for that
// connection, or for the failed attempt to start a bus where none runs (some 4 ms).
std::jthread StartSessionBusConnection();

// While it lives, printf and its kin format numbers on this thread the C way ("2.5"), whatever
// the locale the program runs under (Qt's application object sets the user's); the other threads
// keep theirs. For C libraries that write files with printf.
class TCNumbersOnThisThread
{
public:
    TCNumbersOnThisThread();
    ~TCNumbersOnThisThread();
    TCNumbersOnThisThread(const TCNumbersOnThisThread&) = delete;
    TCNumbersOnThisThread& operator=(const TCNumbersOnThisThread&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace zelvo
