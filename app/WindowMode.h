#pragma once
#include <functional>

#include "app/AppOptions.h"

namespace tc {
class Engine;
}

// Runs the game in a window until the player quits (or `finished` says so); returns
// the exit status.
int runWindowMode(const AppOptions& options, tc::Engine& engine, const std::function<bool()>& finished = {});
