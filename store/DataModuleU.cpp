#include "DataModuleU.h"

#include "OrvelDMUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "UnitInit.h"

namespace zelvo {

TDm* Dm = nullptr;

TDm::~TDm()
{
    if (Dm == this)
        Dm = nullptr;
}

void InitDataModuleU()
{
    GLocalDatabase = TLocalDatabase::Create(GetWorkPath(), QStringLiteral("database.db"));
    GLogFmx = true;
}

void FinalizeDataModuleU()
{
    // The data module saves settings and log while the shared tables still exist.
    Fan(Dm);
    LogSave(QStringLiteral("DMFinalization"));
}

void RegisterStoreUnits()
{
    RegisterUnit(TUnit::OrvelDBUtils, InitOrvelDBUtils, FinalizeOrvelDBUtils);
    RegisterUnit(TUnit::OrvelDMUtils, InitOrvelDMUtils, FinalizeOrvelDMUtils);
    RegisterUnit(TUnit::DataModuleU, InitDataModuleU, FinalizeDataModuleU);
}

} // namespace zelvo
