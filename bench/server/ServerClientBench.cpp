// One GetMethod round trip through the server client (address and parameter encoding, headers,
// protocol session, reply envelope, session check) against a plain libcurl GET of the same
// address with the same headers, each on a kept-alive loopback connection of its own to
// zelvo-refserver. The summary prints the client's time as a ratio to the plain GET.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "RatioReporter.h"
#include "UnitInit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <curl/curl.h>
#include <map>
#include <sched.h>
#include <string>

using namespace zelvo;

namespace {

// Passed as the first argument of GetMethod() to choose the operation. The login takes user and
// password digest joined by "|", the catalogue takes the hotspot id.
const QString KOpLogin = QStringLiteral("661e0559-a653-478e-a2cd-3174a4479e04");
const QString KOpCatalogue = QStringLiteral("e18d5367-3a50-4907-80a6-53da0a5e87d9");

// Benchmark functions receive nothing but their state, so main() leaves the id here after the
// login and before the runs start.
QString GHotspotId;

// libcurl may deliver one reply in several pieces, hence the append. The return value must equal
// the bytes received; any other number makes libcurl abort the transfer.
size_t Collect(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    static_cast<std::string*>(AUser)->append(AData, ASize * ACount);
    return ASize * ACount;
}

// A plain libcurl GET of the catalogue address with the client's headers, on a connection of its own.
class TPlainGet
{
public:
    TPlainGet()
    {
        TDSRestConnection* connection = AppRestClient->DSRestConnection1;
        FUrl = connection
                   ->MethodUrl(QStringLiteral("TServerMethods1"), QStringLiteral("GetMethod"),
                               {AppRestClient->ServerMethods1Client()->Session(), KOpCatalogue, GHotspotId})
                   .toUtf8();
        const QByteArray pragma = "Pragma: dssession=" + connection->SessionId().toUtf8();
        for (const char* header :
             {"Accept: application/JSON", "Content-Type: text/plain;charset=UTF-8",
              "If-Modified-Since: Mon, 1 Oct 1990 05:00:00 GMT", "Connection: Keep-Alive"})
            FHeaders = curl_slist_append(FHeaders, header);
        FHeaders = curl_slist_append(FHeaders, pragma.constData());
        curl_easy_setopt(FCurl, CURLOPT_URL, FUrl.constData());
        curl_easy_setopt(FCurl, CURLOPT_HTTPHEADER, FHeaders);
        curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &FBody);
        curl_easy_setopt(FCurl, CURLOPT_PROXY, "");
    }
    ~TPlainGet()
    {
        curl_slist_free_all(FHeaders);
        curl_easy_cleanup(FCurl);
    }
    TPlainGet(const TPlainGet&) = delete;
    TPlainGet& operator=(const TPlainGet&) = delete;

    bool Get()
    {
        FBody.clear();
        long status = 0;
        const bool ok = curl_easy_perform(FCurl) == CURLE_OK &&
                        curl_easy_getinfo(FCurl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                        status == 200;
        benchmark::DoNotOptimize(FBody);
        return ok;
    }

private:
    CURL* FCurl = curl_easy_init();
    curl_slist* FHeaders = nullptr;
    QByteArray FUrl;
    std::string FBody;
};

// One GetMethod round trip through the client, and the same address by plain libcurl, each run on
// its own (random interleaving alternates their repetitions). Run in turns in one loop instead,
// they coupled through the virtual processors' idle handling: making the plain GET 8 µs slower
// made the client 14 µs faster.
void BM_GetMethodThroughClient(benchmark::State& AState)
{
    TServerMethods1Client* client = AppRestClient->ServerMethods1Client();
    for (auto _ : AState) {
        const QString reply = client->GetMethod(KOpCatalogue, GHotspotId);
        if (reply.isEmpty()) {
            AState.SkipWithError("empty reply");
            // SkipWithError() does not leave a range-based loop by itself.
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}

void BM_PlainCurlGetBaseline(benchmark::State& AState)
{
    TPlainGet plain;
    for (auto _ : AState) {
        if (!plain.Get()) {
            AState.SkipWithError("the plain GET failed");
            break;
        }
    }
}

BENCHMARK(BM_GetMethodThroughClient)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainCurlGetBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

// This program and the reference server each run on a processor of their own, the last two the
// program may use. Left to the scheduler, each connection's server thread lands on a processor
// of its own choice, which on a virtual machine moves one connection's round trips against the
// other's by more than the client's work; on one processor all server threads fare alike.
struct TProcessors
{
    int Own = -1;
    int Server = -1;
};

TProcessors ChooseProcessors()
{
    cpu_set_t allowed;
    TProcessors chosen;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return chosen;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && chosen.Own < 0; --cpu) {
        if (CPU_ISSET(cpu, &allowed))
            (chosen.Server < 0 ? chosen.Server : chosen.Own) = cpu;
    }
    return chosen;
}

void KeepTo(int AProcessor)
{
    if (AProcessor < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(AProcessor, &one);
    sched_setaffinity(0, sizeof one, &one);
}

// The reference server on an ephemeral loopback port for as long as the benchmark runs.
class TRefServer
{
public:
    TRefServer(const QString& ADatabase, int AProcessor)
    {
        FProcess.setChildProcessModifier([AProcessor] { KeepTo(AProcessor); });
        FProcess.start(QStringLiteral(ZELVO_REFSERVER_PROGRAM),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo"),
                        QStringLiteral("--db"), ADatabase});
        QByteArray out;
        while (FProcess.waitForStarted() && !out.contains("REFSERVER_URL=") &&
               FProcess.waitForReadyRead(10000))
            out += FProcess.readAllStandardOutput();
        const auto match =
            QRegularExpression(QStringLiteral("REFSERVER_PORT=(\\d+)")).match(QString::fromUtf8(out));
        FPort = match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    ~TRefServer()
    {
        FProcess.terminate();
        FProcess.waitForFinished(10000);
    }
    int Port() const { return FPort; }

private:
    QProcess FProcess;
    int FPort = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, which would keep the processors it was given.
    const TProcessors processors = ChooseProcessors();
    KeepTo(processors.Own);
    // Its flags are read before the application object switches to the user's locale.
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    TRefServer server(temp.filePath(QStringLiteral("refserver.db")), processors.Server);
    if (server.Port() <= 0) {
        std::fprintf(stderr, "bench_server: zelvo-refserver did not start\n");
        return 1;
    }

    SetProgramLocation({temp.filePath(QStringLiteral("zelvo")), temp.path(), QStringList()});
    RegisterUnit(TUnit::OrvelFMXUtils, InitOrvelFMXUtils, FinalOrvelFMXUtils);
    RegisterUnit(TUnit::OrvelThreading, InitOrvelThreading, FinalOrvelThreading);
    RegisterStoreUnits();
    InitUnits();
    stIni->DefineColumns(QStringLiteral("name|value|meta"));
    SetIni(QStringLiteral("app.id"), "1");
    SetIni(QStringLiteral("app.name"), "Zelvo");
    SetIni(QStringLiteral("app.serial.uid"), GetUid());
    for (const char* prefix : {"app", "sys"}) {
        const QString p = QLatin1String(prefix);
        SetIni(p + QStringLiteral(".rest.protocol"), "http");
        SetIni(p + QStringLiteral(".rest.host"), "127.0.0.1");
        SetIni(p + QStringLiteral(".rest.port"), server.Port());
    }
    SetVar(QStringLiteral("app.user"), "demo@zelvo.example");
    SetVar(QStringLiteral("app.password"), MD5(QStringLiteral("zelvo-demo")));

    int result = 0;
    const QString connected = ConnectRestClients();
    const QString login = IsResultOk(connected)
                              ? AppRestClient->ServerMethods1Client()->GetMethod(
                                    KOpLogin, GetVar(QStringLiteral("app.user")) + QLatin1Char('|') +
                                                  GetVar(QStringLiteral("app.password")))
                              : QString();
    // The login reply's first member is the operator's hotspot.
    const auto hotspot = QRegularExpression(QStringLiteral("^\\{\"[^\"]*\":\"?([^\",]*)")).match(login);
    if (!hotspot.hasMatch()) {
        std::fprintf(stderr, "bench_server: no connection or login: %s%s\n", qPrintable(connected),
                     qPrintable(login));
        result = 1;
    } else {
        GHotspotId = hotspot.captured(1);
        zelvo::TRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatio("GetMethod round trip through the client vs plain libcurl GET",
                            "BM_GetMethodThroughClient/real_time", "BM_PlainCurlGetBaseline/real_time", 1.1);
        benchmark::Shutdown();
    }

    FreeRestClients();
    FinalizeUnits();
    return result;
}
