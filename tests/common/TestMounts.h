#pragma once

// Mounts a test makes for itself (it runs as root): a folder made read-only in place, and a small
// file system that fills up. Each is unmounted when the object goes; a test skips when the
// machine refuses the mount.

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace zelvo::test {

class TTestMount
{
public:
    TTestMount(const TTestMount&) = delete;
    TTestMount& operator=(const TTestMount&) = delete;
    ~TTestMount()
    {
        if (FMounted)
            ::umount2(FTarget.constData(), MNT_DETACH);
    }

    // The folder itself, from now on read-only for everyone, root included.
    static TTestMount ReadOnly(const QString& AFolder)
    {
        TTestMount m(AFolder);
        if (::mount(m.FTarget.constData(), m.FTarget.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m.Fail("bind");
            return m;
        }
        m.FMounted = true;
        if (::mount(nullptr, m.FTarget.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m.Fail("read-only remount");
        return m;
    }

    // An empty file system of AKiloBytes over the folder.
    static TTestMount Small(const QString& AFolder, int AKiloBytes)
    {
        TTestMount m(AFolder);
        const QByteArray options = "size=" + QByteArray::number(AKiloBytes) + "k,mode=0777";
        if (::mount("tmpfs", m.FTarget.constData(), "tmpfs", 0, options.constData()) != 0)
            m.Fail("tmpfs");
        else
            m.FMounted = true;
        return m;
    }

    TTestMount(TTestMount&& AOther) noexcept
        : FTarget(std::move(AOther.FTarget)), FMounted(AOther.FMounted), FError(std::move(AOther.FError))
    {
        AOther.FMounted = false;
    }

    bool Ok() const { return FError.isEmpty(); }
    // Why the mount was refused, for the skip message.
    QString Error() const { return FError; }
    void Unmount()
    {
        if (FMounted)
            ::umount2(FTarget.constData(), MNT_DETACH);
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
