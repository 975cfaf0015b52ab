#pragma once

// The calls into the system that differ between Linux and Windows, apart from files
// (PlatformFiles.h) and libraries (OnDemandLibrary.h); posix/ and windows/ hold the two
// implementations, the build takes one.

#include <QString>
#include <thread>

namespace zelvo {

// The IPv4 address this computer's name resolves to; empty when it resolves to none.
QString LocalHostIPv4();

// Writing to a pipe or connection whose reader is gone fails the call instead of ending the
// program (Linux ends it by a signal unless told otherwise; Windows never does).
void IgnoreBrokenPipes();

// Starts reading the system's font configuration on a thread of its own, where the system has one
// to read before the first text can be laid out (fontconfig); an empty thread where not.
std::jthread StartFontConfiguration();

} // namespace zelvo
