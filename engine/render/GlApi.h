#pragma once
// The one place the OpenGL header and the shading-language version are chosen. Shaders
// are written in the common subset of desktop GLSL 3.30 and GLSL ES 3.00, so a phone
// build swaps these two lines and nothing else.
#ifndef TC_GL_HEADER
#define TC_GL_HEADER <epoxy/gl.h>
#endif
#ifndef TC_GLSL_VERSION
#define TC_GLSL_VERSION "#version 330 core\n"
#endif
#include TC_GL_HEADER
