#pragma once
#include "app/AppOptions.h"

namespace tc {
class Engine;
}

// Runs the first scene on the headless clock: the script, then --seconds or --frames,
// with state dumps. Exit status 0, 1 when the run cannot start, 2 when the script fails.
int runHeadlessMode(const AppOptions& options, tc::Engine& engine);
