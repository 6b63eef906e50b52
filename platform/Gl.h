#pragma once
// OpenGL 3.3 core entry points. Mesa's libOpenGL exports every core function, so the renderer calls
// them directly instead of loading them at run time.
#ifdef __EMSCRIPTEN__
// The browser build: WebGL 2, which is OpenGL ES 3.0 and has every function the renderer calls.
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif
