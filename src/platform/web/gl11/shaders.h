// The one program the adapter draws everything with, and the vertices it takes.
#pragma once

#include "platform/web/gl11/gles.h"

namespace platform::web::gl11_detail {

// A vertex as drawn: in clip space, with its texture coordinates.
struct ClipVertex {
    GLfloat x, y, z, w, s, t;
};
static_assert(sizeof(ClipVertex) == 6 * sizeof(GLfloat), "the buffer holds them packed");

struct Program {
    GLuint program = 0, vertexArray = 0, buffer = 0;  // program 0: refused, nothing is drawn
    GLint texturedAt = -1;
};

// The program with its vertex array and buffer, in the current WebGL context. A shader that
// does not compile or a program that does not link is reported in one line and gives a
// Program with no program.
Program buildProgram();

}  // namespace platform::web::gl11_detail
