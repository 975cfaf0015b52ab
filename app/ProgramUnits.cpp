#include "ProgramUnits.h"

#include "OrvelDBUtils.h"
#include "OrvelFMXUtils.h"
#include "OrvelThreading.h"
#include "PirkoMainU.h"
#include "UnitInit.h"

namespace zelvo {

void RegisterProgramUnits()
{
    RegisterUnit(TUnit::OrvelFMXUtils, InitOrvelFMXUtils, FinalOrvelFMXUtils);
    RegisterUnit(TUnit::OrvelDBUtils, InitOrvelDBUtils, FinalizeOrvelDBUtils);
    RegisterUnit(TUnit::OrvelThreading, InitOrvelThreading, FinalOrvelThreading);
    RegisterUnit(TUnit::PirkoMainU, InitPirkoMainU, {});
}

} // namespace zelvo
