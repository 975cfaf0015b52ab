#include "PlatformFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace zelvo {

QString RunningProgramFile()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString RenameOver(const QString& AFrom, const QString& ATo)
{
    if (std::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<TFileIdentity> FileIdentity(const QFile& AOpenFile)
{
    struct stat st
    {
    };
    if (fstat(AOpenFile.handle(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                         static_cast<qint64>(st.st_size)};
}

} // namespace zelvo
