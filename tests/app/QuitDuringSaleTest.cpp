// "Beenden" pressed on the built program while a purchase waits for its reply: the program runs
// from a program folder of its own on an X server of its own, against the reference server behind
// a relay that delays the purchase's reply. An operator made of xdotool logs in, opens the ticket
// buttons, buys and presses "Beenden"; the test then reads database.db.

#include "FaultRelay.h"
#include "RefServerProcess.h"
#include "SqliteRows.h"
#include "WaitUntil.h"
#include "XDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zelvo::test;

namespace {

// How long the program may take for a step on a machine busy with the other tests.
constexpr int KPatienceMs = 60000;
// How long the relay holds the purchase's reply back.
constexpr int KDelayMs = 5000;
const QByteArray KIdLogin = "661e0559-a653-478e-a2cd-3174a4479e04";
const QByteArray KIdCatalogue = "e18d5367-3a50-4907-80a6-53da0a5e87d9";
const QByteArray KIdPurchase = "8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0";

// Places in the window (977 × 1051 as designed): the tile "Ticket", the first ticket button, the
// login frame's fields and "Beenden" in the tool bar.
const QPoint KTicketTile(240, 400);
const QPoint KFirstTicket(229, 179);
const QPoint KUserField(488, 466);
const QPoint KPasswordField(488, 584);
const QPoint KExit(901, 25);

bool Exec(const QString& AFile, const QString& ASql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(AFile).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, ASql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

class QuitDuringSale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(ProgramDir());
        QDir().mkpath(FDir.filePath(QStringLiteral("home/Documents")));
        const QString built = qEnvironmentVariable("ZELVO_BINARY_DIR") + QStringLiteral("/app/zelvo");
        ASSERT_TRUE(QFile::copy(built, ProgramFile())) << built.toStdString();

        ASSERT_TRUE(FX.Started()) << "Xvfb does not start";

        try {
            const int port = StartRefServer(FServer, {QStringLiteral("--demo"), QStringLiteral("--db"),
                                                      FDir.filePath(QStringLiteral("ref.db"))});
            FRelay = std::make_unique<TFaultRelay>(port);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }

    void TearDown() override
    {
        for (QProcess* process : {&FProgram}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        FRelay.reset();
        StopRefServer(FServer);
    }

    QString ProgramDir() const { return FDir.filePath(QStringLiteral("program")); }
    QString ProgramFile() const { return ProgramDir() + QStringLiteral("/zelvo"); }
    QString DatabaseFile() const { return ProgramDir() + QStringLiteral("/database.db"); }

    void Start(const QString& APlatform)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("DISPLAY"), FX.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), APlatform);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        FProgram.setProcessEnvironment(env);
        FProgram.setWorkingDirectory(ProgramDir());
        FProgram.setProcessChannelMode(QProcess::MergedChannels);
        FProgram.start(ProgramFile(), {});
        ASSERT_TRUE(FProgram.waitForStarted(10000));
    }

    // A first run makes the database; its server settings then name the relay.
    void SeedDatabase()
    {
        Start(QStringLiteral("offscreen"));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !SelectRows(DatabaseFile(), "select value from ini where name = 'app.rest.host'")
                            .isEmpty();
            },
            KPatienceMs));
        FProgram.kill();
        FProgram.waitForFinished(10000);
        QString sql;
        for (const char* prefix : {"app", "sys"})
            sql += QStringLiteral("update ini set value = 'http' where name = '%1.rest.protocol';"
                                  "update ini set value = '127.0.0.1' where name = '%1.rest.host';"
                                  "update ini set value = '%2' where name = '%1.rest.port';")
                       .arg(QLatin1String(prefix))
                       .arg(FRelay->Port());
        sql += QStringLiteral("update ini set value = '1' where name = 'report.preview';");
        ASSERT_TRUE(Exec(DatabaseFile(), sql));
    }

    void TypeInto(const QPoint& AField, const QString& AText)
    {
        FX.Click(FWindow, AField);
        FX.Key(QStringLiteral("ctrl+a"));
        FX.Type(AText);
    }

    bool Running() { return !FProgram.waitForFinished(0) && FProgram.state() == QProcess::Running; }

    std::string Told() { return QString::fromLocal8Bit(FProgram.readAll().right(3000)).toStdString(); }

    QTemporaryDir FDir;
    TXDriver FX;
    QProcess FServer;
    std::unique_ptr<TFaultRelay> FRelay;
    QProcess FProgram;
    QString FWindow;
};

} // namespace

TEST_F(QuitDuringSale, BeendenDuringAPurchaseEndsOnceItsTicketsAreInTheJournal)
{
    SeedDatabase();
    Start(QStringLiteral("xcb"));
    FWindow = FX.Window(QStringLiteral("^Zelvo$"), KPatienceMs);
    ASSERT_FALSE(FWindow.isEmpty()) << Told();
    // The login frame slides in; then the operator logs in.
    QThread::msleep(2000);
    TypeInto(KUserField, QStringLiteral("demo@zelvo.example"));
    TypeInto(KPasswordField, QStringLiteral("zelvo-demo"));
    FX.Key(QStringLiteral("Return"));
    ASSERT_TRUE(WaitUntil([&] { return FRelay->Seen(KIdLogin) == 1; }, KPatienceMs)) << Told();
    // The tile answers once the login frame has gone.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (FRelay->Seen(KIdCatalogue) == 0)
                FX.Click(FWindow, KTicketTile);
            return FRelay->Seen(KIdCatalogue) > 0;
        },
        KPatienceMs))
        << Told();
    QThread::msleep(1500);

    FRelay->Arm(TFaultRelay::TFault::Delay, KIdPurchase, 1, KDelayMs);
    FX.Click(FWindow, KFirstTicket);
    ASSERT_TRUE(WaitUntil([&] { return FRelay->Holding() == 1; }, KPatienceMs)) << Told();
    FX.Click(FWindow, KExit);
    QThread::msleep(1000);
    EXPECT_TRUE(Running()) << "the program did not wait for the sale";

    // Ended within the wait and a few seconds.
    ASSERT_TRUE(FProgram.waitForFinished(KDelayMs + 10000)) << Told();
    EXPECT_EQ(FProgram.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FProgram.exitCode(), 0);

    // Every ticket the server sold is in the journal.
    ASSERT_EQ(FRelay->Faulted().size(), 1);
    QStringList sold;
    const QRegularExpression code(QStringLiteral(R"re(ticketcode\\?"\s*:\s*\\?"([A-Z0-9]+))re"));
    for (auto match = code.globalMatch(QString::fromUtf8(FRelay->Faulted()[0])); match.hasNext();)
        sold.append(match.next().captured(1));
    ASSERT_EQ(sold.size(), 1) << FRelay->Faulted()[0].toStdString();
    EXPECT_EQ(SelectRows(DatabaseFile(), "select outcome, code from sales_journal order by id"),
              QStringList{QStringLiteral("sold|") + sold[0]})
        << Told();
}
