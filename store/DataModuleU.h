#pragma once

// The program's data module and the start-up of the store's units.

#include "OrvelDMSqlite.h"

namespace zelvo {

class TDm : public TOrvelSqlite
{
    Q_OBJECT

public:
    explicit TDm(QObject* AOwner = nullptr) : TOrvelSqlite(AOwner) {}
    ~TDm() override;
};

// The program's data module: created by main after the main window
// (Dm = new TDm(&app)), initialised by the window's first activation
// (Dm->Init()), freed at the latest by the finalisation of DataModuleU,
// which saves settings and log.
extern TDm* Dm;

// Registers the initialisation and finalisation of OrvelDBUtils, OrvelDMUtils
// and DataModuleU in the unit sequence; main calls it before InitUnits.
void RegisterStoreUnits();

void InitDataModuleU();
void FinalizeDataModuleU();

} // namespace zelvo
