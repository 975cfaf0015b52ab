#pragma once

// One program per program folder, so that two never work on one database: the first start holds
// a lock file in the folder and answers later starts; a later start asks the running program to
// bring its window to the front and ends. The system lets go of the lock of a program that
// crashed. A lock file (TFileLock) and a watched request file, the same on every platform.

#include "PlatformFiles.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <functional>

namespace zelvo {

class TSingleInstance : public QObject
{
public:
    explicit TSingleInstance(const QString& AProgramDir, QObject* AParent = nullptr);
    ~TSingleInstance() override;

    // True when this start may run: it holds the folder's lock, or the folder cannot hold one (a
    // read-only folder, whose database fails on its own). False when another program runs there;
    // it has been asked to show its window. A program that is closing is waited for.
    bool Acquire();
    // Runs on the user-interface thread when a later start asks for the window.
    void SetOnShow(std::function<void()> AOnShow) { FOnShow = std::move(AOnShow); }
    // Later starts are no longer answered, so that they wait for this program's end: it is
    // closing (an update's restart starts the new program before the old one has ended).
    void StopAnswering();

private:
    bool AskRunningToShow();
    // Tries again until AWaitMs have passed; true once locked.
    bool WaitForLock(int AWaitMs);
    void Answer();
    void ShowRequested();

    QString FRequestFile;
    TFileLock FLock;
    QFileSystemWatcher* FWatcher = nullptr;
    std::function<void()> FOnShow;
};

} // namespace zelvo
