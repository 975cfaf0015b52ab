#pragma once

#include "Exceptions.h"
#include "ReleaseBuild.h"
#include "UpdateSignature.h"

#include <QStringList>
#include <functional>

namespace zelvo {

struct UpdateInstallResult
{
    // The old program file, now beside the new one: the program file's path + "_moved".
    QString movedProgram;
    // The installed files, relative to the program folder, in archive order.
    QStringList files;
};

// Why an install stopped: the archive is unfit (damaged, unsafe or incomplete entries, no program
// file), its version is not newer than the running build's, or the program folder cannot take it
// (not writable, full, or the running program cannot be kept as "_moved"). A bad signature raises
// VerifyFileSignature's own error.
enum class TInstallFailure
{
    Archive,
    NotNewer,
    ProgramFolder,
};

class EUpdateInstall : public Exception
{
public:
    EUpdateInstall(QString AMessage, TInstallFailure ACause) : Exception(std::move(AMessage)), FCause(ACause)
    {
    }
    TInstallFailure cause() const noexcept { return FCause; }
    QString className() const override { return QStringLiteral("EUpdateInstall"); }

private:
    TInstallFailure FCause;
};

// Called after each staged entry and each file swapped in: steps done and steps in all.
using UpdateInstallProgress = std::function<void(int ADone, int ATotal)>;

// Name of the folder inside the program folder where an archive is unpacked before the swap.
QString UpdateStagingFolderName();

// Makes sure the folder of AProgramFile can take an update before anything is fetched or unpacked:
// the folder is writable and the program file readable, and an old "_moved" file from an earlier
// update is deleted. Raises EUpdateInstall (ProgramFolder) otherwise.
void PrepareProgramFolder(const QString& AProgramFile);

// Checks a signed update archive as InstallUpdate does before anything moves, but for its version
// against the running build's (a release checks its own archive): the signature over AVersion and
// the archive (VerifyFileSignature), then every entry (no absolute paths, no "..", no
// links) and the presence of AProgramName at the archive's top. Returns the archive's files.
// Failures raise Exception with an English text beginning "InstallUpdate:" or "VerifyFileSignature:".
QStringList CheckUpdateArchive(const QString& AArchive, const QString& ASignatureFile,
                               const QString& AVersion, const QString& AProgramName,
                               const QByteArray& APublicKey = ReleasePublicKey());

// Installs a signed update archive of version AVersion (the download's version word) over the
// folder of AProgramFile:
//  0. AVersion must sort after ARunningVersion, the running build's word (none: a development
//     build, which takes any version), or nothing is touched;
//  1. the archive must verify against ASignatureFile and AVersion, or nothing is touched; it is
//     opened once, and what is unpacked are the bytes that were verified;
//  2. every entry is checked (no absolute paths, no "..", no links, the program file included) and
//     unpacked into the staging folder, or nothing is touched;
//  3. only then the files are swapped in, each by one atomic rename, the program file last; its
//     old version stays as the program file's path + "_moved" (an older one of that name goes).
// At every moment the program file exists complete, old or new, so an interruption anywhere leaves
// a program that starts; the next install clears a staging folder left behind.
// Failures raise EUpdateInstall with an English text beginning "InstallUpdate:", or the signature
// check's error beginning "VerifyFileSignature:".
UpdateInstallResult InstallUpdate(const QString& AArchive, const QString& ASignatureFile,
                                  const QString& AVersion, const QString& AProgramFile,
                                  const UpdateInstallProgress& AProgress = {},
                                  const QByteArray& APublicKey = ReleasePublicKey(),
                                  const QString& ARunningVersion = BuildVersionWord());

} // namespace zelvo
