// The adapter's contexts and the GL 1.1 state calls: errors, capabilities, hints, queries.
// What WebGL 2 has as GL 1.1 has it is passed through, and kept for a context that WebGL loses
// and gives back: a GPU reset, a driver update, a phone freeing memory. Such a context comes back
// with none of its objects and its state at WebGL's defaults; glRestore makes it as it was.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/web/gl11/context.h"

namespace platform::web {
namespace gl11_detail {

Context* current = nullptr;

namespace {

std::map<std::intptr_t, std::unique_ptr<Context>> contexts;

// GL_TEXTURE_2D is the adapter's: its shader samples or not. The rest is WebGL's.
void setCapability(GLenum cap, bool on) {
    if (current == nullptr) return;
    if (cap == GL_TEXTURE_2D) {
        current->textures.enabled = on;
        return;
    }
    current->passed.capabilities[cap] = on;
    if (on) {
        ::glEnable(cap);
    } else {
        ::glDisable(cap);
    }
}

}  // namespace

void PassedState::apply() const {
    for (const auto& [cap, on] : capabilities) {
        if (on) {
            ::glEnable(cap);
        } else {
            ::glDisable(cap);
        }
    }
    ::glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    ::glClearDepthf(clearDepth);
    ::glDepthFunc(depthFunc);
    for (const auto& [target, mode] : hints) ::glHint(target, mode);
    for (const auto& [pname, param] : pixelStore) ::glPixelStorei(pname, param);
    if (viewportSet) ::glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

}  // namespace gl11_detail

using gl11_detail::Context;
using gl11_detail::current;

void glMakeCurrent(std::intptr_t context) {
    if (context == 0) {
        current = nullptr;
        return;
    }
    auto& slot = gl11_detail::contexts[context];
    const bool fresh = slot == nullptr;
    if (fresh) slot = std::make_unique<Context>();
    current = slot.get();
    if (!fresh) return;
    current->programs = gl11_detail::buildPrograms();
    const char* webgl = reinterpret_cast<const char*>(::glGetString(GL_VERSION));
    current->version = std::string("1.1 (") + (webgl != nullptr ? webgl : "WebGL") + ")";
}

void glRestore(std::intptr_t context) {
    auto it = gl11_detail::contexts.find(context);
    if (it == gl11_detail::contexts.end()) return;
    current = it->second.get();
    // The lost objects' names are left to Emscripten's tables: WebGL refuses to delete an object
    // of the context as it was before the loss, with a warning for each.
    current->programs = gl11_detail::buildPrograms();
    current->textures.restore();
    current->passed.apply();  // after the uploads, which take WebGL's default unpacking
    // The loss's own error (CONTEXT_LOST_WEBGL) is no GL 1.1 error, and the program made none
    // of what the rebuilding met.
    while (::glGetError() != GL_NO_ERROR) {
    }
}

void glForget(std::intptr_t context) {
    auto it = gl11_detail::contexts.find(context);
    if (it == gl11_detail::contexts.end()) return;
    if (current == it->second.get()) current = nullptr;
    gl11_detail::contexts.erase(it);
}

namespace gl11 {

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    if (current == nullptr) return;
    ::glViewport(x, y, width, height);
    current->passed.viewportSet = true;
    current->passed.viewport = {x, y, width, height};
}
void glClear(GLbitfield mask) {
    if (current != nullptr) ::glClear(mask);
}
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (current == nullptr) return;
    ::glClearColor(red, green, blue, alpha);
    current->passed.clearColor = {red, green, blue, alpha};
}
void glClearDepth(GLclampd depth) {
    if (current == nullptr) return;
    ::glClearDepthf(static_cast<GLfloat>(depth));
    current->passed.clearDepth = static_cast<GLfloat>(depth);
}
void glDepthFunc(GLenum func) {
    if (current == nullptr) return;
    ::glDepthFunc(func);
    current->passed.depthFunc = func;
}

void glEnable(GLenum cap) {
    gl11_detail::setCapability(cap, true);
}

void glDisable(GLenum cap) {
    gl11_detail::setCapability(cap, false);
}

void glHint(GLenum target, GLenum mode) {
    if (current == nullptr) return;
    // WebGL interpolates with perspective always: the hint's best is all there is.
    if (target == GL_PERSPECTIVE_CORRECTION_HINT) return;
    ::glHint(target, mode);
    current->passed.hints[target] = mode;
}

// One colour per draw: smooth and flat shading look the same.
void glShadeModel(GLenum mode) {
    if (current != nullptr && mode != GL_SMOOTH && mode != GL_FLAT) {
        current->fail(GL_INVALID_ENUM);
    }
}

// The adapter's own error first, as GL keeps one until it is read; then WebGL's.
GLenum glGetError() {
    if (current == nullptr) return GL_NO_ERROR;
    const GLenum own = current->error;
    current->error = GL_NO_ERROR;
    return own != GL_NO_ERROR ? own : ::glGetError();
}

void glGetIntegerv(GLenum pname, GLint* params) {
    if (current == nullptr) return;
    if (pname == GL_UNPACK_ALIGNMENT) {
        *params = current->textures.unpackAlignment;
    } else {
        ::glGetIntegerv(pname, params);
    }
}

const GLubyte* glGetString(GLenum name) {
    if (current == nullptr) return nullptr;
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(current->version.c_str());
    return ::glGetString(name);
}

}  // namespace gl11
}  // namespace platform::web
