// The adapter's immediate mode: what glBegin and glVertex gather until glEnd draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/web/gl11/shaders.h"

namespace platform::web::gl11_detail {

struct Batch {
    bool open = false;  // between glBegin and glEnd
    GLenum primitive = GL_QUADS;
    std::vector<GivenVertex> vertices;
    // What the last glEnd handed to WebGL: a batch as given, as its distinct vertices and their
    // indices, or a batch the adapter clipped itself.
    std::vector<GivenVertex> distinct;
    std::vector<GLuint> indices;
    std::vector<std::int32_t> distinctLookup;  // finding each vertex's index in `distinct`
    std::vector<GLuint> slots;  // each given vertex's index in `distinct`, as last found
    GLenum slotsPrimitive = 0;  // the primitive then: its corners made the indices
    std::vector<ClipVertex> clipped;
    GLfloat s = 0, t = 0;
    GLenum polygonMode = GL_FILL;
};

}  // namespace platform::web::gl11_detail
