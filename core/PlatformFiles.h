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

// An exclusive hold on a file (made where missing) that the system keeps for this process until
// it is released or the process ends: a program that crashed leaves no hold behind, and taking it
// writes nothing through to the disk. The file itself stays. Other processes find it held, also
// those that lock it with Qt's lock file, which holds the same kind of lock.
class TFileLock
{
public:
    enum class TResult
    {
        Locked,
        Held,   // by another process
        Failed, // the file cannot be opened (a read-only folder); Error() says why
    };

    explicit TFileLock(QString AFileName);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Does not wait; Locked again while this object holds it.
    TResult TryLock();
    bool IsLocked() const { return FHandle != KNone; }
    QString Error() const { return FError; }

private:
    static constexpr qintptr KNone = -1;
    QString FFileName;
    qintptr FHandle = KNone;
    QString FError;
};

} // namespace zelvo
