// The two programs the adapter draws everything with, and the vertices they take.
#pragma once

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

// A program and where its `transform` goes.
struct Shading {
    GLuint program = 0;
    GLint transformAt = -1;
};

struct Programs {
    Shading sampling;  // the bound texture's colours
    Shading white;     // white, where no texture is sampled
    GLuint inUse = 0;  // the program WebGL draws with
    Stream given;      // vertices as given, taken to clip space by the program's `transform`
    Stream clipped;    // vertices already in clip space (`transform` the identity)

    // Both built: until then nothing is drawn.
    bool built() const { return sampling.program != 0 && white.program != 0; }
};

// The programs with their two streams, in the current WebGL context, the sampling one in use. A
// shader that does not compile or a program that does not link is reported in one line and
// gives Programs with neither program.
Programs buildPrograms();

}  // namespace platform::web::gl11_detail
