/*
 * Runs the start and end steps of the program's units from one table with a slot per TUnit.
 * InitUnits fills the core's slots, walks the table by enum value and notes each started unit in
 * GInitialised; FinalizeUnits works through that list from its end. Units the program links must
 * be registered before InitUnits runs.
 */
#include "UnitInit.h"

#include "OrvelFileUtils.h"
#include "OrvelUtils.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zelvo {

namespace {

constexpr int kUnitCount = static_cast<int>(TUnit::PirkoMainU) + 1;

struct TUnitSteps
{
    bool Registered = false;
    TUnitStep Init;
    TUnitStep Final;
};

std::array<TUnitSteps, kUnitCount> GUnits;
std::vector<TUnit> GInitialised;

TUnitSteps& Steps(TUnit AUnit)
{
    return GUnits[static_cast<size_t>(AUnit)];
}

void RegisterCoreUnits()
{
    if (!Steps(TUnit::OrvelFileUtils).Registered)
        RegisterUnit(TUnit::OrvelFileUtils, InitOrvelFileUtils, FinalizeOrvelFileUtils);
    if (!Steps(TUnit::OrvelUtils).Registered)
        RegisterUnit(TUnit::OrvelUtils, InitOrvelUtils, FinalizeOrvelUtils);
}

bool IsInitialised(TUnit AUnit)
{
    return std::find(GInitialised.begin(), GInitialised.end(), AUnit) != GInitialised.end();
}

} // namespace

void RegisterUnit(TUnit AUnit, TUnitStep AInit, TUnitStep AFinal)
{
    TUnitSteps& s = Steps(AUnit);
    s.Registered = true;
    s.Init = std::move(AInit);
    s.Final = std::move(AFinal);
}

void InitUnits()
{
    RegisterCoreUnits();
    for (int i = 0; i < kUnitCount; ++i) {
        const auto unit = static_cast<TUnit>(i);
        const TUnitSteps& s = Steps(unit);
        if (!s.Registered || IsInitialised(unit))
            continue;
        if (s.Init)
            s.Init();
        // Noted only after Init returned: when it throws, this unit stays out, while those before
        // it can still be finalised.
        GInitialised.push_back(unit);
    }
}

void FinalizeUnits()
{
    while (!GInitialised.empty()) {
        const TUnit unit = GInitialised.back();
        // Taken off before its step runs, so a step that throws is not run again.
        GInitialised.pop_back();
        if (const TUnitStep& fin = Steps(unit).Final)
            fin();
    }
}

bool UnitsInitialized()
{
    return !GInitialised.empty();
}

} // namespace zelvo
