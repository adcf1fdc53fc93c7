#pragma once
// The one place the OpenGL header and the shading-language version are chosen. Shaders
// are written in the common subset of desktop GLSL 3.30 and GLSL ES 3.00: the version
// line follows the current context (an OpenGL ES 3 context, as a phone has, gets the
// ES line), so the same sources serve both.
#ifndef TC_GL_HEADER
#define TC_GL_HEADER <epoxy/gl.h>
#endif
#include TC_GL_HEADER

namespace tc {
// Desktop OpenGL, not OpenGL ES (WebGL 2 is ES 3.0).
inline bool isDesktopGl() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

inline const char* glslVersionLine() { return isDesktopGl() ? "#version 330 core\n" : "#version 300 es\n"; }
}  // namespace tc
