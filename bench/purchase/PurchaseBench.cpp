// The purchase path's own time: a tap on a ticket button until its tickets are journaled and
// shown in the preview, in the program run against the reference server on loopback, with the
// server's round trip for the same purchase (a plain GET on a connection of its own, as the
// program sends it) subtracted. Measured around the 100th and the 10 000th sale of one run, each
// sale followed by one plain round trip, so that both see the machine alike. Goal: the program's
// own share at most 20 ms at both.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "HttpClient.h"
#include "LoginU.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "ProgramUnits.h"
#include "RatioReporter.h"
#include "TAniIndicator.h"
#include "TApplication.h"
#include "UnitInit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace zelvo;

namespace {

const QString KIdPurchase = QStringLiteral("8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0");
constexpr int KSales = 10000;
// Sales on either side of each point whose median stands for it.
constexpr int KWindow = 20;

struct TPoint
{
    int Sale;
    double OwnMs = -1;
    double RoundTripMs = -1;
    double TapMs = -1;
};
TPoint GPoints[] = {{100}, {KSales}};

bool WaitUntil(const std::function<bool()>& ACondition, int AMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ACondition()) {
        if (timer.elapsed() > AMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? -1 : AValues[AValues.size() / 2];
}

class TProgramRun
{
public:
    TProgramRun()
    {
        FServer.start(QStringLiteral(ZELVO_REFSERVER_PROGRAM),
                      {QStringLiteral("--demo"), QStringLiteral("--db"),
                       FDir.filePath(QStringLiteral("ref.db")), QStringLiteral("--port"),
                       QStringLiteral("0")});
        if (!FServer.waitForStarted(10000))
            throw std::runtime_error("zelvo-refserver does not start");
        while (FPort == 0 && FServer.waitForReadyRead(10000))
            while (FServer.canReadLine()) {
                const QString line = QString::fromUtf8(FServer.readLine()).trimmed();
                if (line.startsWith(QLatin1String("REFSERVER_PORT=")))
                    FPort = line.mid(15).toInt();
            }
        if (FPort == 0)
            throw std::runtime_error("zelvo-refserver reports no port");

        SetProgramLocation(
            {FDir.filePath(QStringLiteral("zelvo")), FDir.filePath(QStringLiteral("docs")), QStringList()});
        RegisterProgramUnits();
        InitUnits();
        // Every dialog answered at once: a sale that shows one is not measured as the operator's wait.
        SetDialogPresenter([](TDialogKind, const QString&) { return true; });
        Dm = new TDm(qApp);
        Dm->Init();
        for (const QString& prefix : {QStringLiteral("app"), QStringLiteral("sys")}) {
            SetIni(prefix + QStringLiteral(".rest.protocol"), QStringLiteral("http"));
            SetIni(prefix + QStringLiteral(".rest.host"), QStringLiteral("127.0.0.1"));
            SetIni(prefix + QStringLiteral(".rest.port"), FPort);
        }
        SetIni(QStringLiteral("report.preview"), true);
        Dm->SaveData(false);
        Fan(Dm);
        Dm = new TDm(qApp);

        FWindow = std::make_unique<TfrmMain>();
        FWindow->show();
        TfraLogin* frame = nullptr;
        if (!WaitUntil(
                [&] { return (frame = FWindow->loMain->findChild<TfraLogin*>()) && frame->isVisible(); }))
            throw std::runtime_error("no login frame");
        frame->edUser->setText(QStringLiteral("demo@zelvo.example"));
        frame->edPassword->setText(QStringLiteral("zelvo-demo"));
        frame->btnLoginClick();
        if (!WaitUntil([&] { return FWindow->btnMenu->isEnabled(); }))
            throw std::runtime_error("the login fails");
        FWindow->Layout1->click();
        if (!WaitUntil([&] { return FWindow->tcMain->activeTab() == FWindow->tiCreateTicket; }))
            throw std::runtime_error("no ticket buttons");
    }

    ~TProgramRun()
    {
        FWindow->close();
        FWindow.reset();
        WaitForTasks(10000);
        FreeRestClients();
        FinalizeUnits();
        FServer.terminate();
        FServer.waitForFinished(5000);
    }

    // One sale from the tap to its tickets journaled and in the preview, in milliseconds.
    double Sale()
    {
        FWindow->tcMain->setCurrentIndex(FWindow->tcMain->indexOf(FWindow->tiCreateTicket));
        QElapsedTimer timer;
        timer.start();
        FWindow->SpeedButton2->click();
        if (!WaitUntil([&] { return FWindow->AniInd->isHidden(); }))
            throw std::runtime_error("a purchase does not end");
        return timer.nsecsElapsed() / 1e6;
    }

    // The server's round trip for the same purchase, without the program.
    double RoundTrip()
    {
        const QString url = AppRestClient->DSRestConnection1->MethodUrl(
            QStringLiteral("TServerMethods1"), QStringLiteral("GetMethod"),
            {GetVar(QStringLiteral("app.rest.session")), KIdPurchase,
             QStringLiteral("1|1|") + GetVar(QStringLiteral("SubUserLogindataId"))});
        QElapsedTimer timer;
        timer.start();
        const HttpResponse reply = FPlain.get(url, HttpResend::Never);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!reply.isSuccess())
            throw std::runtime_error("a plain purchase fails: " + reply.statusLine.toStdString());
        return ms;
    }

private:
    QTemporaryDir FDir;
    QProcess FServer;
    int FPort = 0;
    std::unique_ptr<TfrmMain> FWindow;
    HttpClient FPlain;
};

void BM_PurchasePath(benchmark::State& AState)
{
    for (auto _ : AState) {
        TProgramRun run;
        std::vector<double> taps[2], trips[2];
        for (int sale = 1; sale <= KSales; ++sale) {
            const double tap = run.Sale();
            const double trip = run.RoundTrip();
            for (int p = 0; p < 2; ++p)
                if (std::abs(sale - GPoints[p].Sale) <= KWindow) {
                    taps[p].push_back(tap);
                    trips[p].push_back(trip);
                }
        }
        for (int p = 0; p < 2; ++p) {
            GPoints[p].TapMs = Median(taps[p]);
            GPoints[p].RoundTripMs = Median(trips[p]);
            GPoints[p].OwnMs = GPoints[p].TapMs - GPoints[p].RoundTripMs;
        }
    }
}
// One run of the whole protocol, whatever repetitions the command line asks for.
BENCHMARK(BM_PurchasePath)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Nothing listens there: no printer query waits for a print system.
    qputenv("CUPS_SERVER", "127.0.0.1:9");
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    zelvo::TRatioReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_purchase: %s\n", e.what());
    }
    for (const TPoint& point : GPoints) {
        char detail[160];
        std::snprintf(detail, sizeof detail,
                      "ms of its own; tap to preview %.2f ms, plain round trip %.2f ms", point.TapMs,
                      point.RoundTripMs);
        ReportRatio("purchase path's own ms at sale " + std::to_string(point.Sale), point.OwnMs, 20.0,
                    detail);
    }
    benchmark::Shutdown();
    WaitForTasks(10000);
    return 0;
}
