// What the adapter keeps for each WebGL context, as GL keeps its state per context, and the
// context the GL calls now draw into (none: every call does nothing).
#pragma once

#include <array>
#include <map>
#include <string>

#include "platform/web/gl11/immediate.h"
#include "platform/web/gl11/matrices.h"
#include "platform/web/gl11/shaders.h"
#include "platform/web/gl11/textures.h"

namespace platform::web::gl11_detail {

// What the program set of WebGL's own state, which the adapter passes through: a context that
// WebGL lost and gave back is at WebGL's defaults, and gets it again from here.
struct PassedState {
    std::map<GLenum, bool> capabilities;
    std::array<GLfloat, 4> clearColor{0, 0, 0, 0};
    GLfloat clearDepth = 1;
    GLenum depthFunc = GL_LESS;
    bool viewportSet = false;  // until then, WebGL's own: the canvas
    std::array<GLint, 4> viewport{};
    std::map<GLenum, GLenum> hints;
    std::map<GLenum, GLint> pixelStore;  // besides the unpack alignment, which is the adapter's

    // Sets all of it in the current WebGL context.
    void apply() const;
};

struct Context {
    Programs programs;
    std::string version;
    GLenum error = GL_NO_ERROR;  // the first since glGetError last read it
    MatrixStacks matrices;
    Batch batch;
    TextureState textures;
    PassedState passed;

    void fail(GLenum e) {
        if (error == GL_NO_ERROR) error = e;
    }
};

extern Context* current;

}  // namespace platform::web::gl11_detail
