#include "Exceptions.h"
#include "UpdateSignature.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo {

namespace {

[[noreturn]] void refuse(const QString& AFile, const QString& AWhy)
{
    throw Exception(QStringLiteral("VerifyFileSignature: cannot read %1: %2").arg(AFile, AWhy));
}

QString systemError(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

} // namespace

// Ed25519 signs the message as a whole, so version and archive must lie in one piece of memory.
// Instead of copying the archive (tens of megabytes) behind the version, the archive is mapped
// right behind a page that ends with the version: no copy, and the page cache serves the reads.
// The archive is the program's own finished download in its own program folder, which nothing
// shortens while it is read.
TMappedArchive::TMappedArchive(const QString& AFile) : FFileName(AFile)
{
    const int fd = ::open(QFile::encodeName(AFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        refuse(AFile, systemError(errno));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        refuse(AFile, QStringLiteral("not a file"));
    }
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    FSize = static_cast<size_t>(info.st_size);
    FLength = page + FSize;
    void* base = ::mmap(nullptr, FLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        refuse(AFile, systemError(error));
    }
    FBase = static_cast<unsigned char*>(base);
    const bool mapped =
        FSize == 0 || ::mmap(FBase + page, FSize, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED;
    const int error = errno;
    ::close(fd);
    if (!mapped) {
        ::munmap(FBase, FLength);
        refuse(AFile, systemError(error));
    }
    FData = FBase + page;
}

TMappedArchive::~TMappedArchive()
{
    ::munmap(FBase, FLength);
}

} // namespace zelvo
