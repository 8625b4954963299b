// The GL and GLU headers for the program's code. On Windows they need APIENTRY, WINGDIAPI and
// CALLBACK, which they would otherwise take from <windows.h>; its macros (MB_OK, HORZRES,
// DM_PELSWIDTH, ...) would then replace the platform layer's own names, so the three are given
// here instead. Windows' GL 1.1 headers also lack the BGR(A) formats of GL 1.2. In the browser
// the GL is the web layer's own (web/gl11.h).
#pragma once

#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#define CALLBACK __stdcall
#endif

#ifdef __EMSCRIPTEN__
// The browser has WebGL only: the web layer carries the part of GL 1.1 the program uses.
#include "platform/web/gl11.h"
using namespace platform::web::gl11;
#else
#include <GL/gl.h>
#include <GL/glu.h>
#endif

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
