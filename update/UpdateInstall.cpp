/*
 * Checks a signed zip archive and replaces the files of a program folder with its contents. Data
 * runs from the mapped archive through readEntries into a list of Entry values, which the check
 * functions test as a whole before anything is written. The files are then unpacked into a staging
 * folder inside the program folder, written out to the disk, and moved to their targets one by
 * one, the program file last. Refusals are thrown as EUpdateInstall, whose kind tells an unfit
 * archive from a folder that cannot take the update. Zip() has to supply the libzip functions for
 * all of this.
 */
#include "UpdateInstall.h"

#include "Exceptions.h"
#include "InstallFiles.h"
#include "PlatformFiles.h"
#include "ZipLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zelvo {

namespace {

// The archive is unfit.
[[noreturn]] void fail(const QString& AText)
{
    throw EUpdateInstall(QStringLiteral("InstallUpdate: ") + AText, TInstallFailure::Archive);
}

// The program folder cannot take the update.
[[noreturn]] void failFolder(const QString& AText)
{
    throw EUpdateInstall(QStringLiteral("InstallUpdate: ") + AText, TInstallFailure::ProgramFolder);
}

// The file type bits of a Unix mode, as zip archives made on Unix carry them.
constexpr zip_uint32_t kUnixFileType = 0170000;
// Compared after masking with kUnixFileType: a link of mode 0120777 gives 0120000, a plain file of
// mode 0100755 gives 0100000.
constexpr zip_uint32_t kUnixSymbolicLink = 0120000;

// What the later steps need of one archive entry. InstallUpdate and extractAll tell entries apart
// by address, so the list that holds them must not change while pointers into it are in use.
struct Entry
{
    // Position in the archive. It is valid for each handle opened over the same mapping, so the
    // helper thread can use an index read through the first handle.
    zip_uint64_t index = 0;
    QString path; // relative, "/"-separated, no "." or ".." parts
    bool isDirectory = false;
    // Unpacked size the archive declares. extractAll sorts by it and extractEntry compares it with
    // the bytes it really got.
    zip_uint64_t size = 0;
    zip_uint32_t mode = 0; // Unix permission bits from the archive, 0 when it has none
};

using ZipPtr = std::unique_ptr<zip_t, decltype(&zip_discard)>;

// A libzip view of the mapped archive; each thread that unpacks has one of its own.
ZipPtr openArchive(const TMappedArchive& AArchive)
{
    zip_error_t details;
    Zip().error_init(&details);
    // The 0 tells libzip not to free the buffer: the bytes stay the property of AArchive, which
    // must outlive the returned handle.
    zip_source_t* source = Zip().source_buffer_create(AArchive.Data(), AArchive.Size(), 0, &details);
    zip_t* archive = source ? Zip().open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &details) : nullptr;
    if (!archive) {
        // A successful open hands the source over to the archive; after a failed one it still
        // belongs to the caller and has to be freed here.
        if (source)
            Zip().source_free(source);
        // The message is copied into a QString first, because error_fini releases what the text
        // may point to.
        const QString text = QString::fromUtf8(Zip().error_strerror(&details));
        Zip().error_fini(&details);
        fail(QStringLiteral("cannot open the archive %1: %2").arg(AArchive.FileName(), text));
    }
    Zip().error_fini(&details);
    return ZipPtr(archive, Zip().discard);
}

// Only a newer build replaces the running one: an older archive, validly signed once, would
// bring back what a later release fixed. A development build does not know its place.
void checkNewer(const QString& AVersion, const QString& ARunningVersion)
{
    // This compares text, not numbers, so versions need a form whose text order is their order of
    // age. An equal version is refused too, and an empty running version skips the check.
    if (!ARunningVersion.isEmpty() && AVersion <= ARunningVersion)
        throw EUpdateInstall(QStringLiteral("InstallUpdate: version %1 is not newer than the running build's "
                                            "version %2")
                                 .arg(AVersion, ARunningVersion),
                             TInstallFailure::NotNewer);
}

// The entry's path inside the program folder, or a refusal. Backslashes count as separators, as
// archives made on Windows may carry them.
QString checkedPath(const QString& AName)
{
    // A drive letter counts as absolute even without a separator after it, so "C:app" is refused
    // like "C:/app".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (AName.startsWith(u'/') || AName.startsWith(u'\\') || drive.match(AName).hasMatch())
        fail(QStringLiteral("the archive entry \"%1\" has an absolute path").arg(AName));
    // Rebuilds the name from its parts, so that later comparisons see one spelling: "lib\.\a.dat"
    // and "lib//a.dat" both become "lib/a.dat".
    QStringList parts;
    for (const QString& part :
         AName.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        // Refused wherever it stands, even where the path would stay inside: "a/../b" fails as
        // "../b" does.
        if (part == QStringLiteral(".."))
            fail(QStringLiteral("the archive entry \"%1\" leads out of the program folder").arg(AName));
        if (part != QStringLiteral("."))
            parts.append(part);
    }
    // Reached by names such as "./" or an empty one, which leave no part to write to.
    if (parts.isEmpty())
        fail(QStringLiteral("the archive entry \"%1\" has no file name").arg(AName));
    // Only the first part matters, since the staging folder lies directly in the program folder;
    // such an entry would be moved into the folder that is cleared at the end.
    if (parts.first() == UpdateStagingFolderName())
        fail(QStringLiteral("the archive entry \"%1\" uses the staging folder's name").arg(AName));
    return parts.join(u'/');
}

// Lists the entries in archive order. One bad entry throws and so refuses the whole archive,
// before a file is unpacked.
QList<Entry> readEntries(zip_t* AArchive, const QString& AArchiveName)
{
    const zip_int64_t count = Zip().get_num_entries(AArchive, 0);
    QList<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        Zip().stat_init(&stat);
        if (Zip().stat_index(AArchive, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            fail(QStringLiteral("cannot read the archive %1: %2")
                     .arg(AArchiveName, QString::fromUtf8(Zip().strerror(AArchive))));
        const QString name = QString::fromUtf8(stat.name);
        Entry entry;
        entry.index = static_cast<zip_uint64_t>(i);
        entry.path = checkedPath(name);
        // Taken from the raw name, because checkedPath has dropped the trailing separator by now.
        entry.isDirectory = name.endsWith(u'/') || name.endsWith(u'\\');
        entry.size = stat.size;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Without Unix attributes the mode stays 0, and permissionsFor falls back to other
        // sources.
        if (Zip().file_get_external_attributes(AArchive, entry.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // Unix archives keep the mode in the upper 16 bits: attributes 0x81ED0000 give 0x81ED,
            // which is octal 0100755.
            const zip_uint32_t mode = attributes >> 16;
            if ((mode & kUnixFileType) == kUnixSymbolicLink)
                fail(QStringLiteral("the archive entry \"%1\" is a symbolic link").arg(name));
            // Keeps only the nine permission bits, 0755 in that example; the file type and the
            // set-user, set-group and sticky bits are dropped.
            entry.mode = mode & 0777;
        }
        entries.append(entry);
    }
    return entries;
}

// Refuses two entries for one file (the second rename would fail half way through the swap) and
// a path that is a file for one entry and a folder for another.
void checkUnique(const QList<Entry>& AEntries)
{
    QHash<QString, bool> isFolder;
    for (const Entry& entry : AEntries) {
        const QStringList parts = entry.path.split(u'/');
        // Records every leading part of the path as well: "lib/a.dat" enters "lib" as a folder and
        // "lib/a.dat" as a file. A later "lib/b.dat" agrees with that, a file named "lib" clashes,
        // and a second "lib/a.dat" counts as a duplicate. A folder may be named repeatedly.
        for (qsizetype i = 1; i <= parts.size(); ++i) {
            const QString path = parts.mid(0, i).join(u'/');
            const bool folder = i < parts.size() || entry.isDirectory;
            const auto known = isFolder.constFind(path);
            if (known == isFolder.cend())
                isFolder.insert(path, folder);
            else if (*known != folder)
                fail(QStringLiteral("the archive entry \"%1\" clashes with %2 in the archive")
                         .arg(entry.path, path));
            else if (!folder)
                fail(QStringLiteral("the archive holds \"%1\" twice").arg(entry.path));
        }
    }
}

// Refuses entries that would have to turn a folder of the program into a file or the reverse.
void checkTargets(const QList<Entry>& AEntries, const QDir& AProgramDir)
{
    for (const Entry& entry : AEntries) {
        const QStringList parts = entry.path.split(u'/');
        for (qsizetype i = 1; i <= parts.size(); ++i) {
            const QString path = parts.mid(0, i).join(u'/');
            const QFileInfo info(AProgramDir.filePath(path));
            const bool wantsDirectory = i < parts.size() || entry.isDirectory;
            // A path that does not exist yet fits either way. With an installed file "data", the
            // entry "data/x.bin" fails at its first part, which has to be a folder.
            if (info.exists() && !info.isSymLink() && info.isDir() != wantsDirectory)
                fail(QStringLiteral("the archive entry \"%1\" clashes with %2 in the program folder")
                         .arg(entry.path, path));
        }
    }
}

// Streams one entry to ATarget through a 256 KiB buffer. Trouble on the reading side goes to fail
// and trouble on the writing side to failFolder, so the exception's kind names the right culprit.
void extractEntry(zip_t* AArchive, const Entry& AEntry, const QString& ATarget,
                  QFileDevice::Permissions APermissions)
{
    // Both unpacking threads may ask for the same folder; mkpath also succeeds when the folder is
    // already there.
    if (!QDir().mkpath(QFileInfo(ATarget).absolutePath()))
        failFolder(QStringLiteral("cannot create the folder for %1").arg(ATarget));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> source(Zip().fopen_index(AArchive, AEntry.index, 0),
                                                              Zip().fclose);
    if (!source)
        fail(QStringLiteral("cannot unpack \"%1\": %2")
                 .arg(AEntry.path, QString::fromUtf8(Zip().strerror(AArchive))));
    QFile target(ATarget);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failFolder(QStringLiteral("cannot create %1: %2").arg(ATarget, target.errorString()));
    QByteArray buffer(qsizetype{256} * 1024, Qt::Uninitialized);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t got =
            Zip().fread(source.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (got < 0)
            fail(QStringLiteral("cannot unpack \"%1\": %2")
                     .arg(AEntry.path, QString::fromUtf8(Zip().file_strerror(source.get()))));
        if (got == 0)
            break;
        if (target.write(buffer.constData(), got) != got)
            failFolder(QStringLiteral("cannot write %1: %2").arg(ATarget, target.errorString()));
        written += static_cast<zip_uint64_t>(got);
    }
    // The stream can end without a read error and still be short, so the count is held against the
    // declared size.
    if (written != AEntry.size)
        fail(QStringLiteral("the archive entry \"%1\" is incomplete").arg(AEntry.path));
    // QFile buffers writes, so an error such as a full disk may show only here. This hands the
    // data to the system; syncStaging gets it onto the disk.
    if (!target.flush())
        failFolder(QStringLiteral("cannot write %1: %2").arg(ATarget, target.errorString()));
    // Set on the staged file, so the later rename brings content and permissions into place
    // together.
    target.setPermissions(APermissions);
}

// Chooses permissions in this order: the archive's mode, those of the installed file AInstalled,
// then the default 0644. Since unpacking ends before the first swap, AInstalled is still the old
// file when it is asked.
QFileDevice::Permissions permissionsFor(const Entry& AEntry, const QString& AInstalled, bool AIsProgram)
{
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (AEntry.mode != 0) {
        permissions = {};
        // Qt has separate flags for the owner and the current user, so each owner bit sets both.
        // Mode 0640 yields read and write for owner and user, and read for the group.
        const std::pair<zip_uint32_t, QFileDevice::Permissions> bits[] = {
            {0400, QFileDevice::ReadOwner | QFileDevice::ReadUser},
            {0200, QFileDevice::WriteOwner | QFileDevice::WriteUser},
            {0100, QFileDevice::ExeOwner | QFileDevice::ExeUser},
            {0040, QFileDevice::ReadGroup},
            {0020, QFileDevice::WriteGroup},
            {0010, QFileDevice::ExeGroup},
            {0004, QFileDevice::ReadOther},
            {0002, QFileDevice::WriteOther},
            {0001, QFileDevice::ExeOther}};
        for (const auto& [bit, flags] : bits)
            if (AEntry.mode & bit)
                permissions |= flags;
    } else if (QFileInfo::exists(AInstalled)) {
        permissions = QFile::permissions(AInstalled);
    }
    // The new program must start even when the archive was made where there are no mode bits.
    if (AIsProgram)
        permissions |=
            QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    return permissions;
}

// Makes everything unpacked into the staging folder durable before anything is swapped.
void syncStaging(const QDir& AStaging)
{
    // Were a rename to reach the disk before the content, a power cut could leave an installed
    // name with a partial file.
    const QString error = WriteOutFolder(AStaging.path());
    if (!error.isEmpty())
        failFolder(QStringLiteral("cannot write the staging folder %1: %2").arg(AStaging.path(), error));
}

// Unpacks AFiles into AStaging, on as many threads as there are cores (at most two: unpacking
// is bound by the disk beyond that). libzip handles are not shared between threads, so each
// has its own over the one mapping. AStep is called on the calling thread, once per file.
void extractAll(const TMappedArchive& AArchive, zip_t* AOpened, const QList<const Entry*>& AFiles,
                const QDir& AStaging, const QDir& AProgramDir, const Entry* AProgram,
                const std::function<void()>& AStep)
{
    // The biggest first, so the threads end together.
    QList<const Entry*> order = AFiles;
    // Sorts a copy, so the caller's order with the program last survives for the swap. With sizes
    // 10, 40, 50 and 90 and two equally fast threads, biggest first takes 100 units of time,
    // smallest first 130.
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry* A, const Entry* B) { return A->size > B->size; });
    // Hands out the positions in order; the atomic increment gives each file to one thread only.
    std::atomic<qsizetype> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    int reported = 0;
    // Catches up with the shared count: if the helper finished three files while the caller
    // finished one, AStep runs four times in a row. Only the calling thread uses reported, so it
    // needs no lock.
    auto report = [&] {
        for (const int now = done; reported < now; ++reported)
            AStep();
    };
    // The loop both threads run. An exception leaving a thread's function would end the process,
    // so it is caught here and the first one is kept for the calling thread to rethrow.
    auto work = [&](zip_t* AArchiveHandle, bool AOnCaller) {
        try {
            // The stop flag is looked at between files, so a file already being unpacked by the
            // other thread is finished first.
            for (qsizetype i = next++; i < order.size() && !stop; i = next++) {
                const Entry* entry = order[i];
                extractEntry(AArchiveHandle, *entry, AStaging.filePath(entry->path),
                             permissionsFor(*entry, AProgramDir.filePath(entry->path), entry == AProgram));
                ++done;
                if (AOnCaller)
                    report();
            }
        } catch (...) {
            stop = true;
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::thread helper;
    ZipPtr helperArchive(nullptr, Zip().discard);
    // hardware_concurrency may answer 0 when the count is unknown; then the caller works alone.
    // The second handle is opened before the thread starts, so a failure there throws with no
    // thread running.
    if (std::thread::hardware_concurrency() > 1 && order.size() > 1) {
        helperArchive = openArchive(AArchive);
        helper = std::thread(work, helperArchive.get(), false);
    }
    work(AOpened, true);
    // Must come before any return or throw: the helper uses this function's locals, and destroying
    // a joinable std::thread terminates the program. As work lets no exception out, this point is
    // reached.
    if (helper.joinable())
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    // Reports the files the helper finished after the caller's last report, so a successful run
    // makes one call per file.
    report();
}

// Turns the error text of RenameOver into an exception of the program folder kind.
void renameOver(const QString& AFrom, const QString& ATo)
{
    const QString error = RenameOver(AFrom, ATo);
    if (!error.isEmpty())
        failFolder(QStringLiteral("cannot move %1 to %2: %3").arg(AFrom, ATo, error));
}

// Keeps the old program under its "_moved" name (SetProgramAside).
void keepOldProgram(const QString& AProgram, const QString& AMoved)
{
    // SetProgramAside needs AMoved to be free, so a leftover is deleted first. If that fails, the
    // program still has its name.
    if (QFileInfo::exists(AMoved) && !QFile::remove(AMoved))
        failFolder(QStringLiteral("cannot delete the old %1").arg(AMoved));
    const QString error = SetProgramAside(AProgram, AMoved);
    if (!error.isEmpty())
        failFolder(QStringLiteral("cannot keep the running program as %1: %2").arg(AMoved, error));
}

// Puts the new program in place; where the old one had to leave its name for it (Windows) and
// the new one cannot take it, the old one gets it back, so that a program starts.
void swapProgram(const QString& AStaged, const QString& AProgram, const QString& AMoved)
{
    try {
        renameOver(AStaged, AProgram);
    } catch (...) {
        // Where setting aside left the program under its name, it still exists and nothing is
        // undone. The result of the rename back is not looked at, because the first error is the
        // one to report.
        if (!QFileInfo::exists(AProgram))
            RenameOver(AMoved, AProgram);
        throw;
    }
}

// Returns an iterator into AEntries, so the list must outlive it unchanged. The match is exact and
// top level: for "app", an entry "bin/app" does not count.
QList<Entry>::const_iterator findProgram(const QList<Entry>& AEntries, const QString& AProgramName)
{
    const auto programEntry = std::find_if(AEntries.cbegin(), AEntries.cend(), [&](const Entry& AEntry) {
        return !AEntry.isDirectory && AEntry.path == AProgramName;
    });
    if (programEntry == AEntries.cend())
        fail(QStringLiteral("the archive does not contain the program file %1").arg(AProgramName));
    // The old program is kept under this name during the swap; an entry of that name would be
    // swapped in first and then stand in the way.
    const QString movedName = AProgramName + QStringLiteral("_moved");
    // For "app" this refuses "app_moved" and "app_moved/x", but lets "app_moved2" pass.
    for (const Entry& entry : AEntries)
        if (entry.path == movedName || entry.path.startsWith(movedName + u'/'))
            fail(QStringLiteral("the archive entry \"%1\" uses the name of the kept old program")
                     .arg(entry.path));
    return programEntry;
}

} // namespace

QString UpdateStagingFolderName()
{
    return QStringLiteral(".update-staging");
}

// Runs the checks that need only the archive and its signature, and returns the file paths in
// archive order. It compares neither the running version nor the program folder; InstallUpdate
// does that and repeats these checks.
QStringList CheckUpdateArchive(const QString& AArchive, const QString& ASignatureFile,
                               const QString& AVersion, const QString& AProgramName,
                               const QByteArray& APublicKey)
{
    TMappedArchive mapped(AArchive);
    VerifySignature(mapped, ASignatureFile, AVersion, APublicKey);
    ZipPtr archive = openArchive(mapped);
    const QList<Entry> entries = readEntries(archive.get(), AArchive);
    // Called for its refusals alone; the iterator is not needed here.
    findProgram(entries, AProgramName);
    checkUnique(entries);
    QStringList files;
    for (const Entry& entry : entries)
        if (!entry.isDirectory)
            files.append(entry.path);
    return files;
}

// Tests the folder and frees the "_moved" name. InstallUpdate calls it too, so calling it
// beforehand is possible but not required.
void PrepareProgramFolder(const QString& AProgramFile)
{
    const QFileInfo program(AProgramFile);
    if (!program.isFile())
        failFolder(QStringLiteral("the program file %1 does not exist").arg(AProgramFile));
    // access() also answers for a read-only mount, where root is refused too.
    if (const QString error = FolderWriteError(program.absolutePath()); !error.isEmpty())
        failFolder(
            QStringLiteral("the program folder %1 is not writable: %2").arg(program.absolutePath(), error));
    // Keeping the old program may mean copying it, which needs read access.
    if (const QString error = FileReadError(program.absoluteFilePath()); !error.isEmpty())
        failFolder(QStringLiteral("cannot read the program file %1: %2").arg(AProgramFile, error));
    const QString moved = program.absoluteFilePath() + QStringLiteral("_moved");
    const QFileInfo old(moved);
    // exists() follows links and is false for one whose target is gone, yet such a link still
    // occupies the name; hence the second test.
    if ((old.exists() || old.isSymLink()) && !QFile::remove(moved))
        failFolder(QStringLiteral("cannot delete the old %1").arg(moved));
}

UpdateInstallResult InstallUpdate(const QString& AArchive, const QString& ASignatureFile,
                                  const QString& AVersion, const QString& AProgramFile,
                                  const UpdateInstallProgress& AProgress, const QByteArray& APublicKey,
                                  const QString& ARunningVersion)
{
    const QFileInfo program(AProgramFile);
    if (!program.isFile())
        failFolder(QStringLiteral("the program file %1 does not exist").arg(AProgramFile));
    const QDir programDir(program.absolutePath());
    const QString programPath = program.absoluteFilePath();

    checkNewer(AVersion, ARunningVersion);
    // Declared before the archive handle, so it is destroyed after it; libzip reads straight from
    // this mapping.
    TMappedArchive mapped(AArchive);
    VerifySignature(mapped, ASignatureFile, AVersion, APublicKey);

    ZipPtr archive = openArchive(mapped);
    const QList<Entry> entries = readEntries(archive.get(), AArchive);
    const auto programEntry = findProgram(entries, program.fileName());
    checkUnique(entries);
    checkTargets(entries, programDir);
    // Deletes the previously kept old program, so it waits until the archive has passed its
    // checks.
    PrepareProgramFolder(programPath);

    QDir staging(programDir.filePath(UpdateStagingFolderName()));
    // An install that was cut off may have left files here, and mkdir below fails on a folder that
    // exists.
    if (staging.exists() && !staging.removeRecursively())
        failFolder(QStringLiteral("cannot clear the staging folder %1").arg(staging.path()));
    if (!programDir.mkdir(UpdateStagingFolderName()))
        failFolder(QStringLiteral("cannot create the staging folder %1").arg(staging.path()));
    // Removes the staging folder on return as well as on an exception. It holds a reference, so it
    // has to be declared after staging.
    struct StagingCleanup
    {
        QDir& dir;
        ~StagingCleanup() { dir.removeRecursively(); }
    } cleanup{staging};

    QList<const Entry*> files;
    for (const Entry& entry : entries)
        if (!entry.isDirectory)
            files.append(&entry);
    // The program file goes last, so everything it may load is in place when it changes.
    std::stable_partition(files.begin(), files.end(),
                          [&](const Entry* AEntry) { return AEntry != &*programEntry; });
    // Each file counts twice, once unpacked and once moved: three files make six steps. Folder
    // entries are not counted.
    const int steps = static_cast<int>(2 * files.size());
    int done = 0;
    auto step = [&] {
        if (AProgress)
            AProgress(++done, steps);
    };

    extractAll(mapped, archive.get(), files, staging, programDir, &*programEntry, step);
    syncStaging(staging);

    UpdateInstallResult result;
    result.movedProgram = programPath + QStringLiteral("_moved");
    // Creates the folders the archive lists itself, so that empty ones appear too.
    for (const Entry& entry : entries)
        if (entry.isDirectory && !programDir.mkpath(entry.path))
            failFolder(QStringLiteral("cannot create the folder %1").arg(programDir.filePath(entry.path)));
    // From here installed files change. With the program last, a throw for an earlier file leaves
    // the old program under its name.
    for (const Entry* entry : files) {
        const QString target = programDir.filePath(entry->path);
        if (entry == &*programEntry) {
            keepOldProgram(programPath, result.movedProgram);
            swapProgram(staging.filePath(entry->path), target, result.movedProgram);
        } else {
            // An archive need not list the parent folders of its files, so they are made here when
            // absent.
            if (!programDir.mkpath(QFileInfo(target).path()))
                failFolder(QStringLiteral("cannot create the folder for %1").arg(target));
            if (const QString error = MoveIntoPlace(staging.filePath(entry->path), target); !error.isEmpty())
                failFolder(QStringLiteral("cannot move %1 to %2: %3")
                               .arg(staging.filePath(entry->path), target, error));
        }
        step();
    }
    // Goes through entries rather than files, so the result has archive order, as in
    // CheckUpdateArchive, and not the swap order.
    for (const Entry& entry : entries)
        if (!entry.isDirectory)
            result.files.append(entry.path);
    return result;
}

} // namespace zelvo
