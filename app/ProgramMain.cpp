#include "ProgramMain.h"

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "InstallFiles.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "PlatformSystem.h"
#include "ProgramUnits.h"
#include "ReleaseBuild.h"
#include "SingleInstance.h"
#include "TAppStyle.h"
#include "TApplication.h"
#include "UnitInit.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <thread>

namespace zelvo {

namespace {
// Long enough for the restart after an update, short enough that a hanging request cannot keep
// a closed program alive.
constexpr int KClosingTasksWaitMs = 10000;
} // namespace

int ProgramMain(int& argc, char** argv, const std::function<void(TfrmMain&)>& AShown)
{
    // The log also goes to standard output, which after an update's restart is the pipe of
    // whoever started the old program; once that reader is gone a log line must fail, not end the
    // program. Broken connections are then errors of the call that meets them, too.
    IgnoreBrokenPipes();
    // The first layout would wait for the fonts. The system's font configuration is read at
    // once, beside the application object's set-up. Qt's font database, which needs the application object,
    // is filled from it on a thread of its own while the window is built; the database is thread-safe and
    // shared, the engines of the fonts drawn with stay per thread. (Qt's part begun beside the platform
    // plugin's loading slowed both down.)
    std::jthread fontConfig = StartFontConfiguration();
    std::jthread localIP = LookUpLocalIPAhead();
    // The units read the screens, the locale and the program path while they
    // start, so the application object comes first.
    TApplication app(argc, argv);
    std::jthread fonts = StartBeside([&fontConfig] {
        if (fontConfig.joinable())
            fontConfig.join();
        QFontDatabase::families();
    });
    std::jthread sessionBus = StartSessionBusConnection();
    RegisterProgramUnits();
    QTranslator qtTexts;
    // Held until the units (and with them the database) have ended.
    TSingleInstance instance(QCoreApplication::applicationDirPath());
    int result = 0;
    try {
        InitUnits();
        // A second start on the same folder brings the running window to the front instead of
        // opening the database a second time.
        if (!instance.Acquire()) {
            FinalizeUnits();
            return 0;
        }
        ClearProgramSetAside(ExeName());
        LogI(IsReleaseBuild() ? QStringLiteral("Build:Release")
                              : QStringLiteral("Build:Development (development keys and pass phrase, "
                                               "the environment may replace them; not for counter PCs)"));

        LogIAndSave(QStringLiteral("Application.Initialize"));
        QApplication::setStyle(new TAppStyle);
        // Qt's own dialogs (file, colour and font in the print designer) speak German like the rest.
        if (qtTexts.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTexts);
        else
            LogI(QStringLiteral("Application.Initialize:Qt's German texts are not installed"));

        LogIAndSave(QStringLiteral("Application.CreateForm(TfrmMain, frmMain)"));
        TfrmMain window(nullptr, TfrmMain::TBuild::HomeFirst);
        instance.SetOnShow([&window] {
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.show();
            window.raise();
            window.activateWindow();
        });

        LogIAndSave(QStringLiteral("Application.CreateForm(TDm, Dm)"));
        Dm = new TDm(&app);

        LogIAndSave(QStringLiteral("Application.Run"));
        fonts.join();
        window.show();
        // The development aid decodes its input's name with libcrypto, which loads at that first
        // use: beside the first activation, which opens the database before it decodes settings.
        const std::jthread generator = StartBeside([] { RunEncodedConstantsGenerator(); });
        if (AShown)
            AShown(window);
        result = app.exec();
        instance.StopAnswering();
        // Calls still waiting for a server are futile now; a sale the window waited for has ended.
        StopRestCalls();
        // Work handed to the task pool while closing, like the start of a freshly installed
        // build, ends before the connections and the units it uses go.
        if (!WaitForTasks(KClosingTasksWaitMs))
            LogI(QStringLiteral("Application.Close:tasks still running"));
        // The connections send their closing records while the units still run.
        FreeRestClients();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelvo: start-up failed: %s\n", e.what());
        result = 1;
    }
    FinalizeUnits();
    return result;
}

} // namespace zelvo
