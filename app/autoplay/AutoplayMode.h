#pragma once
#include "app/AppOptions.h"

namespace tc {
class Engine;
}

// --autoplay: plays the listed missions headless on the fixed clock, or visibly in a
// window, prints the table of results and returns 0 only when every mission was
// completed (1 when the run cannot start, 3 when a mission was not completed).
int runAutoplayMode(const AppOptions& options, tc::Engine& engine);
