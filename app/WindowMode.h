#pragma once
#include "app/AppOptions.h"

namespace tc {
class Engine;
}

// Runs the game in a window until the player quits; returns the exit status.
int runWindowMode(const AppOptions& options, tc::Engine& engine);
