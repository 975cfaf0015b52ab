/*
 * Prepares the ground for tests that drive the update frame: it lays down an old program file,
 * tells the units where it lies, starts them and then opens the data module, the recorders and the
 * owner window. A test sets what the server offers through SetOffers and reads the outcome from
 * Messages and Dialogs. TearDown waits for background work, then removes the window and the
 * recorders before it ends the units.
 */
#pragma once

// A run of the program's units in a temporary program folder, with a program
// file to replace, the database started, a shown owner area for the frame,
// recorded dialogs and recorded application messages.

#include "DataModuleU.h"
#include "DialogRecorder.h"
#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "UnitInit.h"
#include "UpdateU.h"
#include "WaitFor.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zelvo::test {

inline const QByteArray KOldProgram = "#!/bin/sh\necho old build\n";

inline QByteArray ReadAll(const QString& AFile)
{
    QFile file(AFile);
    // An unreadable file gives this marker text, so a comparison with expected content fails and
    // shows why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void WriteAll(const QString& AFile, const QByteArray& AData)
{
    QFile file(AFile);
    // A failed ASSERT leaves this helper but not its caller, which goes on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << AFile.toStdString();
    file.write(AData);
}

class UnitsRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FProgramDir.isValid() && FDocumentsDir.isValid());
        WriteAll(ProgramFile(), KOldProgram);
        QFile::setPermissions(ProgramFile(), QFile::permissions(ProgramFile()) | QFile::ExeOwner);
        TProgramLocation location;
        location.ExeName = ProgramFile();
        location.DocumentsDir = FDocumentsDir.path();
        location.Params = Params();
        // Set before InitUnits, so the units start with the temporary folders as their location.
        SetProgramLocation(location);
        InitUnits();
        // TearDown also runs when SetUp stops early; the flag keeps it from finalizing units that
        // were not started.
        FUnitsRunning = true;
        Dm = new TDm(qApp);
        Dm->Init();
        Dialogs = std::make_unique<TDialogRecorder>();
        FMessages = TMessageSubscription([this](QObject*, const QString& AText) {
            // Pairs with the lock in MessagesStartingWith, so a message from another thread cannot
            // change the list during a search.
            QMutexLocker lock(&FMessageLock);
            Messages.append(AText);
        });
        Owner = std::make_unique<QWidget>();
        Owner->resize(800, 600);
        Owner->show();
        FSavedRestart = TfraUpdate::Restart;
    }

    void TearDown() override
    {
        // Lets the frame's short background waits end before the units go.
        QTest::qWait(3 * TfraUpdate::SlideMs);
        TfraUpdate::Restart = FSavedRestart;
        Owner.reset();
        FMessages = TMessageSubscription();
        Dialogs.reset();
        if (FUnitsRunning)
            FinalizeUnits();
    }

    // Called from SetUp, so a derived fixture's override supplies the command line before the
    // units start.
    virtual QStringList Params() const { return {}; }

    QString ProgramFile() const { return FProgramDir.filePath(QStringLiteral("zelvo")); }
    QString MovedFile() const { return ProgramFile() + QStringLiteral("_moved"); }

    // The system session reply as the client keeps it: name=value lines.
    static void SetOffers(const QStringList& ALines)
    {
        stRestIni->SetText(ALines.join(QStringLiteral("\r\n")));
    }

    QStringList MessagesStartingWith(const QString& APrefix) const
    {
        QMutexLocker lock(&FMessageLock);
        QStringList found;
        for (const QString& message : Messages)
            if (message.startsWith(APrefix))
                found.append(message);
        return found;
    }

    QTemporaryDir FProgramDir;
    QTemporaryDir FDocumentsDir;
    std::unique_ptr<QWidget> Owner;
    std::unique_ptr<TDialogRecorder> Dialogs;
    QStringList Messages;

private:
    mutable QMutex FMessageLock;
    TMessageSubscription FMessages;
    TfraUpdate::TRestart FSavedRestart;
    bool FUnitsRunning = false;
};

} // namespace zelvo::test
