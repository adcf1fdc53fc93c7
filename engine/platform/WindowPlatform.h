#pragma once
// The window mode's platform services for this build: the page's in the web build,
// the desktop's otherwise.
#ifdef __EMSCRIPTEN__
#include "engine/platform/WebPlatform.h"
namespace tc {
using WindowPlatform = WebPlatform;
}
#else
#include "engine/platform/DesktopPlatform.h"
namespace tc {
using WindowPlatform = DesktopPlatform;
}
#endif
