// The adapter's immediate mode: what glBegin and glVertex gather until glEnd draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/web/gl11/shaders.h"

namespace platform::web::gl11_detail {

struct Batch {
    bool open = false;  // between glBegin and glEnd
    GLenum primitive = GL_QUADS;
    std::vector<GLfloat> vertices;  // x, y, z, s, t
    // What the last glEnd handed to WebGL: a batch as given, as its distinct vertices (x, y, z,
    // s, t) and their indices, or a batch the adapter clipped itself.
    std::vector<GLfloat> distinct;
    std::vector<GLuint> indices;
    std::vector<std::int32_t> distinctLookup;  // finding each vertex's index in `distinct`
    std::vector<ClipVertex> clipped;
    GLfloat s = 0, t = 0;
    GLenum polygonMode = GL_FILL;
};

}  // namespace platform::web::gl11_detail
