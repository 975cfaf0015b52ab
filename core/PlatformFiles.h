#pragma once

// The file operations whose system calls differ between Linux and Windows; posix/ and windows/
// hold the two implementations, the build takes one.

#include <QString>
#include <QtGlobal>
#include <optional>

class QFile;

namespace zelvo {

// The running program's file as the system knows it, also before the application object exists.
QString RunningProgramFile();

// Puts AFrom in the place of ATo in one step, over an existing ATo: a reader finds either the old
// or the new file, never none. The system's error text, or empty when it is done.
QString RenameOver(const QString& AFrom, const QString& ATo);

// Which file an open file is (not its name: a file put in its place under the same name is
// another one), with its size.
struct TFileIdentity
{
    quint64 Volume = 0;
    quint64 Index = 0;
    qint64 Size = 0;

    bool operator==(const TFileIdentity&) const = default;
};
// Empty when the system cannot tell.
std::optional<TFileIdentity> FileIdentity(const QFile& AOpenFile);

} // namespace zelvo
