// The headless layer's GL: the system's GL and GLU headers (Mesa's), which have GL 1.2's BGR(A)
// formats; drawn through EGL, with no window system (platform/egl/surfaceless.h).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
