#include "FuzzSupport.h"

#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "UnitInit.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

// Sanitizer defaults for long runs (ASAN_OPTIONS set by hand still wins):
// - freed memory is held back 32 MB long instead of 256 MB: still far more than one input frees,
//   so a use after free within an input is caught, but the allocator reuses pages it has touched
//   instead of faulting in fresh ones at every input (twice as many inputs a second);
// - an allocation keeps the three innermost frames of its stack. The fast unwinder follows frame
//   pointers, which Qt's libraries do not keep, so deeper frames are often heap garbage that the
//   sanitizer's stack store keeps as ever new stacks: a target that allocates inside Qt grew by
//   40 KB an input and reached the 2 GB limit after a million inputs. Replay a finding with
//   ASAN_OPTIONS=malloc_context_size=30 for whole stacks.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32:malloc_context_size=3";
}

namespace zelvo::fuzz {

namespace {

QTemporaryDir* GWork = nullptr;

} // namespace

void StartUnits(bool AGui)
{
    if (GWork)
        return;
    static int argc = 1;
    static char name[] = "zelvo-fuzz";
    static char* argv[] = {name, nullptr};
    // Lives as long as the process: libFuzzer ends it with exit().
    if (AGui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
    // In memory where there is such a file system: the update target writes and syncs files.
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    GWork = new QTemporaryDir(base + QStringLiteral("/zelvo-fuzz-XXXXXX"));
    if (!GWork->isValid())
        qFatal("cannot create a temporary folder");
    QDir(GWork->path()).mkpath(QStringLiteral("docs"));
    SetProgramLocation(
        {GWork->filePath(QStringLiteral("zelvo")), GWork->filePath(QStringLiteral("docs")), QStringList()});
    SetDialogPresenter([](TDialogKind, const QString&) { return true; });
    InitUnits();
    std::atexit([] {
        FinalizeUnits();
        delete GWork;
    });
}

QString WorkFolder()
{
    return GWork ? GWork->path() : QString();
}

void ClearLog()
{
    if (stLog)
        stLog->Clear();
}

} // namespace zelvo::fuzz
