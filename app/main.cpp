// Program entry: the application object, the units' start-up, the main window
// and the message loop.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "OrvelFileUtils.h"
#include "PirkoMainU.h"
#include "ProgramUnits.h"
#include "TApplication.h"
#include "UnitInit.h"

#include <QStyleFactory>
#include <cstdio>

int main(int argc, char** argv)
{
    using namespace zelvo;

    // The units read the screens, the locale and the program path while they
    // start, so the application object comes first.
    TApplication app(argc, argv);
    RegisterProgramUnits();
    int result = 0;
    try {
        InitUnits();

        LogIAndSave(QStringLiteral("Application.Initialize"));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

        LogIAndSave(QStringLiteral("Application.CreateForm(TfrmMain, frmMain)"));
        TfrmMain window;

        LogIAndSave(QStringLiteral("Application.CreateForm(TDm, Dm)"));
        Dm = new TDm(&app);

        LogIAndSave(QStringLiteral("Application.Run"));
        window.show();
        result = app.exec();
        // The connections send their closing records while the units still run.
        FreeRestClients();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelvo: start-up failed: %s\n", e.what());
        result = 1;
    }
    FinalizeUnits();
    return result;
}
