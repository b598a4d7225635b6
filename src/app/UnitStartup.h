#pragma once
// The one list of unit start-up and shut-down steps. Units start in this order, each
// relying on the objects of those before it, and shut down in reverse.

#include <span>

struct TUnitStartup
{
    const char* Name;
    void (*Initialize)(); // nullptr: the unit has no start-up work here (yet)
    void (*Finalize)();   // nullptr: nothing to undo
};

std::span<const TUnitStartup> UnitStartupTable();

// Runs every Initialize in table order. When one raises, the units already started are
// shut down again (in reverse) before the exception passes on.
void InitializeUnits();
// Runs Finalize, in reverse order, for every unit that InitializeUnits started.
void FinalizeUnits();
