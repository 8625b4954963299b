// The web layer's GL: the browser has WebGL only, so the layer carries the part of GL 1.1 the
// program uses (gl11.h), brought into the program's scope.
#pragma once

#include "platform/web/gl11.h"
using namespace platform::web::gl11;
