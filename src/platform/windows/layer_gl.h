// The Windows layer's GL: the toolchain's GL 1.1 and GLU headers. They need APIENTRY, WINGDIAPI
// and CALLBACK, which they would otherwise take from <windows.h>; its macros (MB_OK, HORZRES,
// DM_PELSWIDTH, ...) would then replace the platform layer's own names, so the three are given
// here instead. GL 1.1's headers lack the BGR(A) formats of GL 1.2, which opengl32 takes all
// the same.
#pragma once

#ifndef APIENTRY
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#define CALLBACK __stdcall
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#define GL_BGRA 0x80E1
#endif
