#pragma once

// Start-up and shut-down of the program's units as one explicit sequence:
// main creates the application object, registers the units it links, calls
// InitUnits() and, after the message loop, FinalizeUnits(). No unit relies on
// static initialisation.

#include <functional>

namespace zelvo {

// The units in the order of their initialisation; finalisation runs in reverse.
enum class TUnit
{
    OrvelFileUtils,
    OrvelFMXUtils,
    OrvelDBUtils,
    OrvelThreading,
    OrvelUtils,
    OrvelDMUtils,
    DataModuleU,
    PirkoMainU,
};

using TUnitStep = std::function<void()>;

// Registers (or replaces) the steps of a unit; either may be empty.
// OrvelFileUtils and OrvelUtils are registered by the core itself.
void RegisterUnit(TUnit AUnit, TUnitStep AInit, TUnitStep AFinal);

// Runs every registered initialisation once, in unit order. A unit whose
// initialisation fails is not finalised; the failure propagates.
void InitUnits();
// Runs the finalisations of the initialised units in reverse order; the
// sequence can then run again (tests do so).
void FinalizeUnits();
bool UnitsInitialized();

} // namespace zelvo
