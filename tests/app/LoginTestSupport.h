#pragma once

// A run of the program inside the test: program and documents folders in a
// temporary folder, the units started, the data module and the main window,
// and the reference server as a separate process on an ephemeral port.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "DialogRecorder.h"
#include "LoginU.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "RefServerProcess.h"
#include "UnitInit.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zelvo::test {

inline const QString KDemoUser = QStringLiteral("demo@zelvo.example");
inline const QString KDemoPassword = QStringLiteral("zelvo-demo");
inline const QString KDemoHotspot = QStringLiteral("Zelvo Demo-Hotspot");

// zelvo-refserver with demo data, started once per test suite.
class TRefServerProcess
{
public:
    TRefServerProcess()
        : FPort(StartRefServer(FProcess, {QStringLiteral("--demo"), QStringLiteral("--db"),
                                          FDir.filePath(QStringLiteral("ref.db"))}))
    {
    }
    ~TRefServerProcess() { StopRefServer(FProcess); }

    int Port() const { return FPort; }

    // Stops the server; it forgets every session, as a restarted server does.
    void Stop() { StopRefServer(FProcess); }
    // Starts it again on its port with the data it had.
    void Start()
    {
        StartRefServer(
            FProcess,
            {QStringLiteral("--demo"), QStringLiteral("--db"), FDir.filePath(QStringLiteral("ref.db"))},
            FPort);
    }

    // A list of the server's inspection endpoint ("requests", "sessions", ...).
    QJsonArray Inspect(const QString& AWhat) const;
    // The targets of the requests received since the last clear that contain AText.
    int CountRequests(const QString& AText) const;
    void ClearRequests() const;

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
};

// Points both server connections at the reference server.
void PointAtServer(int APort);

// The value of a setting as the database file holds it (null: no row).
std::optional<QString> StoredSetting(const QString& ADatabase, const QString& AKey);

// One program run per test: AParams are its command-line parameters.
class ProgramRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the units (and the data module) in the test's program folder.
    void StartUnits(const QStringList& AParams = {});
    // Writes settings into the database before the window starts it, as a
    // previous run would have left them.
    void SeedSettings(const std::function<void()>& ASet);
    // Creates and shows the window and waits for its first activation.
    void ShowWindow();
    // Closes the window and ends the run as the program does: connections
    // freed, units finalised (the data module saves settings and log).
    void EndRun();

    TfraLogin* Frame() const;
    QWidget* Lock() const;
    // Types into the frame and presses Enter in the password field.
    void LoginWith(const QString& AUser, const QString& APassword);

    QString DatabaseFile() const { return FProgramDir.filePath(QStringLiteral("database.db")); }

    static std::unique_ptr<TRefServerProcess> Server;
    QTemporaryDir FProgramDir;
    QTemporaryDir FDocumentsDir;
    std::unique_ptr<TfrmMain> Window;
    std::unique_ptr<TDialogRecorder> Dialogs;
    bool FUnitsRunning = false;
};

} // namespace zelvo::test
