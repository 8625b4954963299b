// What the adapter keeps for each WebGL context, as GL keeps its state per context, and the
// context the GL calls now draw into (none: every call does nothing).
#pragma once

#include <string>

#include "platform/web/gl11/immediate.h"
#include "platform/web/gl11/matrices.h"
#include "platform/web/gl11/shaders.h"
#include "platform/web/gl11/textures.h"

namespace platform::web::gl11_detail {

struct Context {
    Program program;
    std::string version;
    GLenum error = GL_NO_ERROR;  // the first since glGetError last read it
    MatrixStacks matrices;
    Batch batch;
    TextureState textures;

    void fail(GLenum e) {
        if (error == GL_NO_ERROR) error = e;
    }
};

extern Context* current;

}  // namespace platform::web::gl11_detail
