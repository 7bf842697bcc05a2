// The browser has no GL loader: WebGL 2 is OpenGL ES 3.0, linked directly.
#pragma once
#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() { return false; }
