// The one program the adapter draws everything with, and the vertices it takes.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/web/gl11/gles.h"

namespace platform::web::gl11_detail {

// A vertex as drawn: in clip space, with its texture coordinates.
struct ClipVertex {
    GLfloat x, y, z, w, s, t;
};
static_assert(sizeof(ClipVertex) == 6 * sizeof(GLfloat), "the buffer holds them packed");

// A vertex as given, which the program takes to clip space.
struct GivenVertex {
    GLfloat x, y, z, s, t;
};
static_assert(sizeof(GivenVertex) == 5 * sizeof(GLfloat), "the buffer holds them packed");

// A vertex array with the one buffer it reads, and for the given vertices their indices.
struct Stream {
    GLuint vertexArray = 0, buffer = 0, indices = 0;
    std::vector<GLuint> held;  // what `indices` holds
};

struct Program {
    GLuint program = 0;  // 0: refused, nothing is drawn
    GLint texturedAt = -1, transformAt = -1;
    GLint textured = -1;  // what `textured` was last set to; -1: not yet
    Stream given;    // vertices as given, taken to clip space by the program's `transform`
    Stream clipped;  // vertices already in clip space (`transform` the identity)
};

// The program with its two streams, in the current WebGL context. A shader that does not
// compile or a program that does not link is reported in one line and gives a Program with no
// program.
Program buildProgram();

}  // namespace platform::web::gl11_detail
