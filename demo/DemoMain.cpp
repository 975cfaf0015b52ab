// zelvo-demo: starts the program exactly as `zelvo localhost` does and lets a
// scripted operator walk the counter's work at its window.
//   zelvo-demo SCREENSHOT-FOLDER [--printer] [--update] [--shot-prefix=PREFIX]
// --printer: a default printer is set up, so printing must succeed.
// --update: the server offers an update; the walk ends by installing it (TDemoOptions::Update).
// --shot-prefix: put before every screenshot's name.
// The demo operator comes from ZELVO_DEMO_USER and ZELVO_DEMO_PASSWORD, by
// default the reference server's demo operator. Exit status 0 when the walk
// came through and the program ended normally.

#include "DemoWalk.h"
#include "PirkoMainU.h"
#include "ProgramMain.h"

#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

QString EnvironmentOr(const char* AName, const QString& ADefault)
{
    const QString value = qEnvironmentVariable(AName);
    return value.isEmpty() ? ADefault : value;
}

// After the walk the program ends within this time, or the demo ends it.
constexpr int KEndMs = 60000;

} // namespace

int main(int argc, char** argv)
{
    using namespace zelvo;

    TDemoOptions options;
    bool usage = argc < 2;
    const char* const prefixOption = "--shot-prefix=";
    for (int i = 2; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--printer") == 0)
            options.Printer = true;
        else if (std::strcmp(argv[i], "--update") == 0)
            options.Update = true;
        else if (std::strncmp(argv[i], prefixOption, std::strlen(prefixOption)) == 0)
            options.ShotPrefix = QString::fromLocal8Bit(argv[i] + std::strlen(prefixOption));
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s SCREENSHOT-FOLDER [--printer] [--update] [--shot-prefix=PREFIX]\n",
                     argv[0]);
        return 2;
    }
    options.ShotDir = QString::fromLocal8Bit(argv[1]);
    options.User = EnvironmentOr("ZELVO_DEMO_USER", QStringLiteral("demo@zelvo.example"));
    options.Password = EnvironmentOr("ZELVO_DEMO_PASSWORD", QStringLiteral("zelvo-demo"));

    // The program's own command line: its developer mode, which talks to the
    // reference server on this machine.
    char developerMode[] = "localhost";
    char* programArgs[] = {argv[0], developerMode, nullptr};
    int programArgc = 2;

    int walk = -1;
    const int result = ProgramMain(programArgc, programArgs, [&](TfrmMain& AWindow) {
        // The walk waits in event loops of its own. Started while the program
        // waits in one (its first activation does), it would hold that wait
        // until the walk ends; so it starts from the message loop itself, once
        // the first activation is over.
        auto* start = new QTimer(&AWindow);
        start->setInterval(50);
        QObject::connect(start, &QTimer::timeout, start, [&, start] {
            if (!GActivate || QThread::currentThread()->loopLevel() != 1)
                return;
            start->stop();
            walk = RunDemoWalk(AWindow, options);
            QTimer::singleShot(KEndMs, qApp, [] {
                std::fprintf(stderr, "demo: the program did not end by itself\n");
                QCoreApplication::exit(1);
            });
        });
        start->start();
    });
    if (walk < 0) {
        std::fprintf(stderr, "demo: the program ended before the walk (status %d)\n", result);
        return result != 0 ? result : 1;
    }
    return walk != 0 ? walk : result;
}
