#pragma once

namespace zelvo {

// Registers the start-up and shut-down steps of every unit the program links,
// for InitUnits and FinalizeUnits (the core registers its own).
void RegisterProgramUnits();

} // namespace zelvo
