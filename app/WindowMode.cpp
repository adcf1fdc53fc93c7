#include "app/WindowMode.h"

#include <cstdio>

#include "engine/core/Log.h"

int runWindowMode(const AppOptions&, tc::Engine&) {
    tc::Log::write("window mode is not available in this build");
    std::fprintf(stderr, "window mode is not available in this build (use --headless)\n");
    return 1;
}
