// WebGL 2's own calls (GLES 3 through Emscripten) beside the GL 1.1 declarations the adapter
// implements. WebGL's header comes first: gl11.h then takes its types and values from it.
#pragma once

#include <GLES3/gl3.h>
// clang-format off
#include "platform/web/gl11.h"
// clang-format on
