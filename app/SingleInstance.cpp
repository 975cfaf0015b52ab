#include "SingleInstance.h"

#include "OrvelUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace zelvo {

namespace {

// How long a later start waits for the running program to take its request, and for a closing
// program to end.
constexpr int KAnswerMs = 3000;
constexpr int KClosingWaitMs = 30000;
constexpr int KRetryMs = 20;

} // namespace

TSingleInstance::TSingleInstance(const QString& AProgramDir, QObject* AParent)
    : QObject(AParent), FRequestFile(QDir(AProgramDir).filePath(QStringLiteral("zelvo.show"))),
      FLock(QDir(AProgramDir).filePath(QStringLiteral("zelvo.lock")))
{
}

TSingleInstance::~TSingleInstance()
{
    StopAnswering();
    if (FLock.IsLocked())
        QFile::remove(FRequestFile);
}

bool TSingleInstance::Acquire()
{
    switch (FLock.TryLock()) {
    case TFileLock::TResult::Locked:
        Answer();
        return true;
    case TFileLock::TResult::Failed:
        LogI(QStringLiteral("SingleInstance:The program folder holds no lock file; a second start is not "
                            "stopped (%1)")
                 .arg(FLock.Error()));
        return true;
    case TFileLock::TResult::Held:
        break;
    }
    if (AskRunningToShow()) {
        LogI(QStringLiteral("SingleInstance:The program runs already in this folder; its window was asked to "
                            "come to the front"));
        return false;
    }
    // The running program does not answer: it is closing.
    if (WaitForLock(KClosingWaitMs)) {
        Answer();
        return true;
    }
    LogE(QStringLiteral("SingleInstance:The program in this folder neither answers nor ends"));
    return false;
}

bool TSingleInstance::WaitForLock(int AWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const TFileLock::TResult result = FLock.TryLock();
        if (result != TFileLock::TResult::Held)
            return result == TFileLock::TResult::Locked;
        if (waited.elapsed() >= AWaitMs)
            return false;
        QThread::msleep(KRetryMs);
    }
}

bool TSingleInstance::AskRunningToShow()
{
    QFile request(FRequestFile);
    if (!request.open(QIODevice::WriteOnly | QIODevice::Append) || request.write("show\n") < 0)
        return false;
    request.close();
    // The running program takes the request by emptying the file; one that ends meanwhile
    // removes it.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < KAnswerMs) {
        const QFileInfo file(FRequestFile);
        if (!file.exists())
            return false;
        if (file.size() == 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void TSingleInstance::Answer()
{
    QFile request(FRequestFile);
    if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    request.close();
    FWatcher = new QFileSystemWatcher({FRequestFile}, this);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { ShowRequested(); });
}

void TSingleInstance::ShowRequested()
{
    QFile request(FRequestFile);
    // Emptying the file (which changes it once more) tells the later start it was heard.
    if (!request.open(QIODevice::ReadWrite) || request.size() == 0)
        return;
    request.resize(0);
    request.close();
    // A watcher may lose a file that was replaced; it watches the one there now.
    if (!FWatcher->files().contains(FRequestFile))
        FWatcher->addPath(FRequestFile);
    LogI(QStringLiteral("SingleInstance:A second start asked for the window"));
    if (FOnShow)
        FOnShow();
}

void TSingleInstance::StopAnswering()
{
    delete FWatcher;
    FWatcher = nullptr;
}

} // namespace zelvo
