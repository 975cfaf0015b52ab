// A long day at the counter: the program, started as `zelvo` starts, logs in at the reference
// server and sells one ticket after another at its first ticket button, each printed at once on a
// private cups-pdf queue. The resident memory is read after the first 100 sales and after the
// last; the growth in between is the figure (goal: at most 2 MB).
//   bench_soak [--sales N]
// N is ZELVO_SOAK_SALES, else 1000; the soak of a whole day is --sales 5000. Google Benchmark's
// flags are ignored. The queue holds its jobs instead of running each through Ghostscript, and
// every 100 sales the benchmark counts them (one per sale) and removes them: the program's part of
// a print job ends once the queue has taken it, and the machine need not convert thousands of PDF
// files.

#include "LoginU.h"
#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "PrivateCups.h"
#include "ProgramMain.h"
#include "RatioReporter.h"
#include "RefServerProcess.h"
#include "Report.h"
#include "TAniIndicator.h"
#include "TTabControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace zelvo;

namespace {

constexpr int KDefaultSales = 1000;
// The first reading: start-up, login and the first print jobs have settled by then.
constexpr int KFirstMark = 100;
// Progress lines and the queue's clean-up come this often.
constexpr int KRound = 100;
constexpr int KProgressEvery = 500;
constexpr double KGoalMb = 2.0;

// The soak's own lines; main hands standard error to the program's log.
std::FILE* GOut = stderr;

[[noreturn]] void Fail(const QString& AText)
{
    throw std::runtime_error(AText.toStdString());
}

// The process's resident memory in KB, as /proc/self/status tells it.
long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The file has no size: it is read whole.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The bytes the heap has handed out and not got back, in KB.
long HeapInUseKb()
{
#ifdef __GLIBC__
    return long(mallinfo2().uordblks / 1024);
#else
    return -1;
#endif
}

struct TReading
{
    int Sales = 0;
    long ResidentKb = -1;
};

class TSoak
{
public:
    TSoak(TfrmMain& AWindow, int ASales) : FWindow(AWindow), FSales(ASales)
    {
        // Wakes the waits below: the program's replies come as posted events, checked after each.
        FWaker.setInterval(10);
        FWaker.start();
        FPreviousPresenter = SetDialogPresenter([this](TDialogKind, const QString& AText) {
            FDialogs.append(AText);
            return true;
        });
    }
    ~TSoak()
    {
        SetDialogPresenter(FPreviousPresenter);
        if (FServer.state() != QProcess::NotRunning)
            test::StopRefServer(FServer);
    }
    TSoak(const TSoak&) = delete;
    TSoak& operator=(const TSoak&) = delete;

    // The readings after the first mark and after the last sale.
    QList<TReading> Run()
    {
        StartServers();
        LogIn();
        FWindow.Layout1->click();
        WaitFor(QStringLiteral("the ticket page with the catalogue"),
                [&] { return Idle() && FWindow.tcMain->activeTab() == FWindow.tiCreateTicket; });

        QList<TReading> readings;
        for (int sale = 1; sale <= FSales; ++sale) {
            Sell(sale);
            if (sale % KRound == 0 || sale == FSales)
                ClearQueue(sale);
            if (sale == KFirstMark || sale == FSales)
                readings.append({sale, ResidentKb()});
            if (sale == KFirstMark || sale % KProgressEvery == 0 || sale == FSales)
                std::fprintf(GOut, "soak: %d sales, resident %ld KB, heap in use %ld KB, log %lld lines\n",
                             sale, ResidentKb(), HeapInUseKb(), static_cast<long long>(stLog->Count()));
        }
        FWaker.stop();
        FWindow.close();
        return readings;
    }

private:
    void StartServers()
    {
        // The daemon lives a second per sale, or ten minutes at least: far beyond the soak.
        FCups = std::make_unique<test::TPrivateCups>(QStringList(), std::max(600, FSales));
        FQueue = FCups->Queues().value(0);
        if (!Lp(QStringLiteral("lpadmin"), {QStringLiteral("-p"), FQueue, QStringLiteral("-o"),
                                            QStringLiteral("job-hold-until-default=indefinite")}))
            Fail(QStringLiteral("the queue %1 does not hold its jobs").arg(FQueue));
        const int port = test::StartRefServer(FServer, {QStringLiteral("--demo"), QStringLiteral("--db"),
                                                        FDir.filePath(QStringLiteral("ref.db"))});
        for (const QString& prefix : {QStringLiteral("app"), QStringLiteral("sys")}) {
            SetIni(prefix + QStringLiteral(".rest.protocol"), QStringLiteral("http"));
            SetIni(prefix + QStringLiteral(".rest.host"), QStringLiteral("127.0.0.1"));
            SetIni(prefix + QStringLiteral(".rest.port"), port);
        }
        // Printed at once, without the preview: the counter's quickest way, and the one a soak of
        // thousands of sales can wait for.
        SetIni(QStringLiteral("report.preview"), false);
    }

    void LogIn()
    {
        TfraLogin* frame = nullptr;
        WaitFor(QStringLiteral("the login frame"), [&] {
            frame = FWindow.loMain->findChild<TfraLogin*>();
            return frame && frame->isVisible() && frame->y() == 0;
        });
        frame->edUser->setText(QStringLiteral("demo@zelvo.example"));
        frame->edPassword->setText(QStringLiteral("zelvo-demo"));
        QTest::keyClick(frame->edPassword, Qt::Key_Return);
        WaitFor(QStringLiteral("the home page after the login"),
                [&] { return FWindow.btnMenu->isEnabled() && Idle(); });
    }

    // One ticket at the first button; the sale ends printed, on the ticket page, with nothing said.
    void Sell(int ASale)
    {
        const auto before = FWindow.TicketBeleg->preparedReport();
        FWindow.SpeedButton2->click();
        WaitFor(QStringLiteral("sale %1").arg(ASale),
                [&] { return Idle() && FWindow.TicketBeleg->preparedReport() != before; });
        if (!FDialogs.isEmpty())
            Fail(QStringLiteral("sale %1: the program said: %2").arg(ASale).arg(FDialogs.join(u'\n')));
        if (FWindow.tcMain->activeTab() != FWindow.tiCreateTicket)
            Fail(QStringLiteral("sale %1 was not printed").arg(ASale));
    }

    // Every sale since the last clean-up left one job in the queue; they go.
    void ClearQueue(int ASale)
    {
        const std::optional<QString> jobs = Lp(QStringLiteral("lpstat"), {QStringLiteral("-o"), FQueue});
        const qsizetype count = jobs ? jobs->count(u'\n') : -1;
        const int expected = (ASale - 1) % KRound + 1;
        if (count != expected)
            Fail(QStringLiteral("after sale %1 the queue holds %2 jobs instead of %3")
                     .arg(ASale)
                     .arg(count)
                     .arg(expected));
        if (!Lp(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("-x"), FQueue}))
            Fail(QStringLiteral("the jobs of %1 cannot be removed").arg(FQueue));
    }

    // Runs a CUPS client program on the private daemon; its output, none when it failed.
    static std::optional<QString> Lp(const QString& AProgram, const QStringList& AArguments)
    {
        QProcess process;
        process.start(AProgram, AArguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    bool Idle() const { return FWindow.AniInd->isHidden() && !FWindow.tcMain->isSliding(); }

    void WaitFor(const QString& AWhat, const std::function<bool()>& ACondition) const
    {
        const QDeadlineTimer deadline(60000);
        while (!ACondition()) {
            if (deadline.hasExpired())
                Fail(QStringLiteral("%1 did not come (the program said: %2)")
                         .arg(AWhat, FDialogs.join(QStringLiteral(" / "))));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    TfrmMain& FWindow;
    const int FSales;
    QTimer FWaker;
    TDialogPresenter FPreviousPresenter;
    QStringList FDialogs;
    QTemporaryDir FDir;
    QProcess FServer;
    std::unique_ptr<test::TPrivateCups> FCups;
    QString FQueue;
};

} // namespace

int main(int argc, char** argv)
{
    int sales = qEnvironmentVariableIsEmpty("ZELVO_SOAK_SALES")
                    ? KDefaultSales
                    : qEnvironmentVariableIntValue("ZELVO_SOAK_SALES");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sales") == 0 && i + 1 < argc) {
            sales = std::atoi(argv[++i]);
        } else if (std::strncmp(argv[i], "--benchmark_", 12) != 0) {
            std::fprintf(stderr, "usage: %s [--sales N]\n", argv[0]);
            return 2;
        }
    }
    if (sales < KFirstMark) {
        std::fprintf(stderr, "bench_soak: --sales must be at least %d\n", KFirstMark);
        return 2;
    }

    // The program keeps its database next to itself and its log in the documents folder: both in
    // a folder of this run, with a home of its own and no session bus (no keyring of the user's).
    QTemporaryDir run;
    if (!run.isValid())
        return 1;
    QDir(run.path()).mkpath(QStringLiteral("program"));
    QDir(run.path()).mkpath(QStringLiteral("documents"));
    QDir(run.path()).mkpath(QStringLiteral("home"));
    qputenv("HOME", run.filePath(QStringLiteral("home")).toLocal8Bit());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    if (qEnvironmentVariableIsEmpty("ZELVO_SOURCE_DIR"))
        qputenv("ZELVO_SOURCE_DIR", ZELVO_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("ZELVO_BINARY_DIR"))
        qputenv("ZELVO_BINARY_DIR", ZELVO_BINARY_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TProgramLocation location;
    location.ExeName = run.filePath(QStringLiteral("program/zelvo"));
    location.DocumentsDir = run.filePath(QStringLiteral("documents"));
    location.Params = QStringList();
    SetProgramLocation(location);

    // The program logs every line to standard error too: into the run's folder with it, and the
    // soak's own lines go where standard error went.
    const int terminal = dup(STDERR_FILENO);
    if (std::FILE* out = terminal >= 0 ? fdopen(terminal, "w") : nullptr) {
        GOut = out;
        std::setvbuf(GOut, nullptr, _IOLBF, 0);
    }
    const QString programLog = run.filePath(QStringLiteral("program.log"));
    if (const int log = open(QFile::encodeName(programLog).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        log >= 0) {
        dup2(log, STDERR_FILENO);
        close(log);
    }

    QList<TReading> readings;
    QString failure;
    // The servers stay until the window goes: the program says goodbye to them as it closes.
    std::unique_ptr<TSoak> soak;
    char* programArgs[] = {argv[0], nullptr};
    int programArgc = 1;
    const int result = ProgramMain(programArgc, programArgs, [&](TfrmMain& AWindow) {
        // The soak waits in event loops of its own; it starts from the message loop once the
        // first activation is over, as an operator would.
        auto* start = new QTimer(&AWindow);
        start->setInterval(50);
        QObject::connect(start, &QTimer::timeout, start, [&, start] {
            if (!GActivate || QThread::currentThread()->loopLevel() != 1)
                return;
            start->stop();
            soak = std::make_unique<TSoak>(AWindow, sales);
            QObject::connect(&AWindow, &QObject::destroyed, [&soak] { soak.reset(); });
            try {
                readings = soak->Run();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
                QCoreApplication::exit(1);
            }
        });
        start->start();
    });
    std::fflush(stderr);
    if (terminal >= 0)
        dup2(terminal, STDERR_FILENO);

    const QString name =
        QStringLiteral("soak: resident memory growth from %1 to %2 sales (MB)").arg(KFirstMark).arg(sales);
    if (!failure.isEmpty() || readings.size() != 2 || result != 0) {
        std::fprintf(stderr, "bench_soak: %s\n",
                     qPrintable(failure.isEmpty()
                                    ? QStringLiteral("the program ended with status %1").arg(result)
                                    : failure));
        // The run's folder goes with the benchmark: the end of the program's log tells what happened.
        QFile log(programLog);
        if (log.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = log.readAll().split('\n');
            for (qsizetype i = std::max<qsizetype>(0, lines.size() - 30); i < lines.size(); ++i)
                std::fprintf(stderr, "  %s\n", lines[i].constData());
        }
        ReportRatio(name.toStdString(), -1, KGoalMb, "no figure");
        return 1;
    }
    // Memory given back is no growth.
    const double growthMb = std::max(0.0, double(readings[1].ResidentKb - readings[0].ResidentKb) / 1024);
    ReportRatio(name.toStdString(), growthMb, KGoalMb,
                QStringLiteral("resident %1 KB after %2 sales, %3 KB after %4")
                    .arg(readings[0].ResidentKb)
                    .arg(readings[0].Sales)
                    .arg(readings[1].ResidentKb)
                    .arg(readings[1].Sales)
                    .toStdString());
    return 0;
}
