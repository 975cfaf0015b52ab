/*
 * Lets a script check an update archive without installing it. IsVerifyUpdateCommand recognises
 * the switch as the first argument, and VerifyUpdateCommand turns the result of CheckUpdateArchive
 * into an exit code, with success on standard output and a refusal on standard error.
 */
#include "VerifyUpdateCommand.h"

#include "OrvelErrors.h"
#include "OrvelFileUtils.h"
#include "ReleaseBuild.h"
#include "UpdateInstall.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace zelvo {

namespace {
constexpr const char* KSwitch = "--verify-update";
}

bool IsVerifyUpdateCommand(int argc, char** argv)
{
    // The count is tested first, since strcmp must not be given the null that ends argv.
    return argc >= 2 && std::strcmp(argv[1], KSwitch) == 0;
}

int VerifyUpdateCommand(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s %s ARCHIVE [VERSION]\n", argv[0], KSwitch);
        return 2;
    }
    const QString archive = QString::fromLocal8Bit(argv[2]);
    // Three arguments take the version from the archive's name, four use the one given.
    const QString version = argc == 4 ? QString::fromLocal8Bit(argv[3]) : UpdateVersionWord(archive);
    const QString program = QFileInfo(ExeName()).fileName();
    try {
        const QStringList files = CheckUpdateArchive(archive, SignatureUrl(archive), version, program);
        std::printf("ok: %s is version %s for %s, signed with this %s build's release key; %lld files\n",
                    qPrintable(archive), qPrintable(version), qPrintable(program),
                    IsReleaseBuild() ? "release" : "development", static_cast<long long>(files.size()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(ExceptionMessage(e)));
        return 1;
    }
}

} // namespace zelvo
