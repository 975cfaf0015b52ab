/*
 * Brings the program up and down inside a test, so that several runs can follow one another in one
 * process. A suite shares one reference server, and between tests only its request log is cleared.
 * A run goes through StartUnits, SeedSettings where a test needs it, ShowWindow and EndRun, and
 * each step relies on the one before. Seeded settings reach the window through the database file,
 * which StoredSetting reads with SQLite directly, past the data module.
 */
#include "LoginTestSupport.h"

#include "HttpClient.h"
#include "OrvelFMXUtils.h"
#include "OrvelThreading.h"

#include <QLineEdit>
#include <iostream>
#include <sqlite3.h>

namespace zelvo::test {

std::unique_ptr<TRefServerProcess> ProgramRun::Server;

QJsonArray TRefServerProcess::Inspect(const QString& AWhat) const
{
    HttpClient client;
    const HttpResponse reply =
        client.get(QStringLiteral("http://127.0.0.1:%1/_refserver/%2").arg(FPort).arg(AWhat));
    // A body that is not a JSON array gives an empty list, and CountRequests then returns 0.
    return QJsonDocument::fromJson(reply.body).array();
}

int TRefServerProcess::CountRequests(const QString& AText) const
{
    int count = 0;
    for (const QJsonValue& request : Inspect(QStringLiteral("requests")))
        count += request.toObject().value(QLatin1String("target")).toString().contains(AText) ? 1 : 0;
    return count;
}

void TRefServerProcess::ClearRequests() const
{
    HttpClient client;
    client.post(QStringLiteral("http://127.0.0.1:%1/_refserver/requests/clear").arg(FPort), {},
                "application/json");
}

void PointAtServer(int APort)
{
    for (const QString& prefix : {QStringLiteral("app"), QStringLiteral("sys")}) {
        SetIni(prefix + QStringLiteral(".rest.protocol"), QStringLiteral("http"));
        SetIni(prefix + QStringLiteral(".rest.host"), QStringLiteral("127.0.0.1"));
        SetIni(prefix + QStringLiteral(".rest.port"), APort);
    }
}

void ProgramRun::SetUpTestSuite()
{
    try {
        Server = std::make_unique<TRefServerProcess>();
    } catch (const std::exception& e) {
        // Only printed here: Server stays null, and the first assertion in SetUp then fails each
        // test of the suite.
        std::cerr << e.what() << std::endl;
    }
}

void ProgramRun::TearDownTestSuite()
{
    Server.reset();
}

void ProgramRun::SetUp()
{
    ASSERT_TRUE(Server) << "the reference server is not running";
    ASSERT_TRUE(FProgramDir.isValid() && FDocumentsDir.isValid());
    Server->ClearRequests();
    Dialogs = std::make_unique<TDialogRecorder>();
}

void ProgramRun::TearDown()
{
    // A test may call EndRun itself to look at what the run saved; the flag keeps it from ending
    // twice.
    if (FUnitsRunning)
        EndRun();
    Dialogs.reset();
}

void ProgramRun::StartUnits(const QStringList& AParams)
{
    TProgramLocation location;
    location.ExeName = FProgramDir.filePath(QStringLiteral("zelvo"));
    location.DocumentsDir = FDocumentsDir.path();
    location.Params = AParams;
    SetProgramLocation(location);
    // The flag is global and outlives a run. Left true, it would let ShowWindow stop waiting
    // before the new window was activated.
    GActivate = false;
    InitUnits();
    FUnitsRunning = true;
    Dm = new TDm(qApp);
}

void ProgramRun::SeedSettings(const std::function<void()>& ASet)
{
    Dm->Init();
    ASet();
    Dm->SaveData(false);
    Fan(Dm);
    // The new module is left without Init, just as StartUnits leaves it, so ShowWindow finds the
    // same state with or without seeding.
    Dm = new TDm(qApp);
}

void ProgramRun::ShowWindow()
{
    Window = std::make_unique<TfrmMain>();
    Window->show();
    ASSERT_TRUE(WaitFor([this] { return GActivate && Frame(); })) << "no first activation";
}

void ProgramRun::EndRun()
{
    // Lets the frame's short background waits end before the window goes.
    QTest::qWait(3 * TfraLogin::SlideMs);
    if (Window)
        Window->close();
    Window.reset();
    // Work the window handed to the task pool (the printer query) ends before the units go.
    WaitForTasks(10000);
    FreeRestClients();
    FinalizeUnits();
    FUnitsRunning = false;
}

TfraLogin* ProgramRun::Frame() const
{
    return Window ? Window->loMain->findChild<TfraLogin*>() : nullptr;
}

QWidget* ProgramRun::Lock() const
{
    return Window ? Window->loMain->findChild<QWidget*>(QStringLiteral("AppLock"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ProgramRun::LoginWith(const QString& AUser, const QString& APassword)
{
    TfraLogin* frame = Frame();
    frame->edUser->setText(AUser);
    frame->edPassword->setText(APassword);
    QTest::keyClick(frame->edPassword, Qt::Key_Return);
}

std::optional<QString> StoredSetting(const QString& ADatabase, const QString& AKey)
{
    std::optional<QString> value;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ADatabase.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "select value from ini where name = ?", -1, &statement, nullptr) ==
            SQLITE_OK) {
            const QByteArray key = AKey.toUtf8();
            sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            // A row whose value is NULL gives an empty string, while a missing row, table or file
            // leaves the result without a value.
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    // Also needed after a failed open, which usually still hands back a handle; closing null does
    // nothing.
    sqlite3_close(db);
    return value;
}

} // namespace zelvo::test
