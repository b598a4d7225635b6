#pragma once
// The script namespace "App_FastReport": the report module. Every declaration text is the
// interface the scripts stored on the server rely on, so names, parameter lists and defaults
// stay exactly as they are.

namespace pascal {
class Registry;
}

// Registers the namespace (and, first, the classes and types of every namespace) into `reg`. Once per
// registry; a second call does nothing.
void Register_App_FastReport(pascal::Registry& reg);

// Start-up: registers into the global import table every script compiles against.
void InitializeIMPORT_App_FastReport();
