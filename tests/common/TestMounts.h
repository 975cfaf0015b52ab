#pragma once

// Mounts a test makes for itself (it runs as root): a folder made read-only in place, and a small
// file system that fills up. Each is unmounted when the object goes; a test skips when the
// machine refuses the mount, as Windows always does.

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace zelvo::test {

// Whether file permissions bind this process not (root), so that only a mount makes a folder
// read-only for it.
inline bool PermissionsDoNotBind()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

class TTestMount
{
public:
    TTestMount(const TTestMount&) = delete;
    TTestMount& operator=(const TTestMount&) = delete;
    ~TTestMount() { Unmount(); }

    // The folder itself, from now on read-only for everyone, root included.
    static TTestMount ReadOnly(const QString& AFolder)
    {
        TTestMount m(AFolder);
#ifdef Q_OS_WIN
        m.FError = QStringLiteral("no mounts on Windows");
#else
        if (::mount(m.FTarget.constData(), m.FTarget.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m.Fail("bind");
            return m;
        }
        m.FMounted = true;
        if (::mount(nullptr, m.FTarget.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m.Fail("read-only remount");
#endif
        return m;
    }

    // An empty file system of AKiloBytes over the folder.
    static TTestMount Small(const QString& AFolder, int AKiloBytes)
    {
        TTestMount m(AFolder);
#ifdef Q_OS_WIN
        m.FError = QStringLiteral("no mounts on Windows");
        Q_UNUSED(AKiloBytes);
#else
        const QByteArray options = "size=" + QByteArray::number(AKiloBytes) + "k,mode=0777";
        if (::mount("tmpfs", m.FTarget.constData(), "tmpfs", 0, options.constData()) != 0)
            m.Fail("tmpfs");
        else
            m.FMounted = true;
#endif
        return m;
    }

    TTestMount(TTestMount&& AOther) noexcept
        : FTarget(std::move(AOther.FTarget)), FMounted(AOther.FMounted), FError(std::move(AOther.FError))
    {
        AOther.FMounted = false;
    }

    bool Ok() const
    {
        return FError.isEmpty();
    }
    // Why the mount was refused, for the skip message.
    QString Error() const
    {
        return FError;
    }
    void Unmount()
    {
#ifndef Q_OS_WIN
        if (FMounted)
            ::umount2(FTarget.constData(), MNT_DETACH);
#endif
        FMounted = false;
    }

private:
    explicit TTestMount(const QString& AFolder) : FTarget(QFile::encodeName(QDir(AFolder).absolutePath())) {}
    void Fail(const char* AStep)
    {
        FError = QStringLiteral("%1 mount of %2: %3")
                     .arg(QLatin1String(AStep), QFile::decodeName(FTarget),
                          QString::fromLocal8Bit(std::strerror(errno)));
        Unmount();
    }

    QByteArray FTarget;
    bool FMounted = false;
    QString FError;
};

} // namespace zelvo::test
