// The adapter's immediate mode: what glBegin and glVertex gather until glEnd draws it.
#pragma once

#include <vector>

#include "platform/web/gl11/shaders.h"

namespace platform::web::gl11_detail {

struct Batch {
    bool open = false;  // between glBegin and glEnd
    GLenum primitive = GL_QUADS;
    std::vector<GLfloat> vertices;  // x, y, z, s, t
    std::vector<ClipVertex> drawn;  // as the last glEnd handed them to WebGL
    GLfloat s = 0, t = 0;
    GLenum polygonMode = GL_FILL;
};

}  // namespace platform::web::gl11_detail
