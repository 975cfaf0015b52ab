/*
 * Collects the init and final functions that ProgramMain later runs through InitUnits and
 * FinalizeUnits; PirkoMainU registers no final step.
 */
#include "ProgramUnits.h"

#include "DataModuleU.h"
#include "OrvelFMXUtils.h"
#include "OrvelThreading.h"
#include "PirkoMainU.h"
#include "UnitInit.h"

namespace zelvo {

void RegisterProgramUnits()
{
    RegisterUnit(TUnit::OrvelFMXUtils, InitOrvelFMXUtils, FinalOrvelFMXUtils);
    RegisterUnit(TUnit::OrvelThreading, InitOrvelThreading, FinalOrvelThreading);
    RegisterStoreUnits();
    RegisterUnit(TUnit::PirkoMainU, InitPirkoMainU, {});
}

} // namespace zelvo
