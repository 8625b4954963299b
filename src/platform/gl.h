// The GL and GLU the program's code draws with. Each platform layer's folder gives its GL
// declarations as layer_gl.h, found through the include path of the layer's `vermicor_gl`
// target: the system's GL 1.1 headers, or in a page the layer's own GL on WebGL.
#pragma once

#include "layer_gl.h"
