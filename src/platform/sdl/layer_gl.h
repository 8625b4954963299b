// The SDL layer's GL: the system's GL and GLU headers (Mesa's on Linux), which have GL 1.2's
// BGR(A) formats.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
