#pragma once
// OpenGL 3.3 core entry points. Mesa's libOpenGL exports every core function, so the renderer calls
// them directly instead of loading them at run time.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
