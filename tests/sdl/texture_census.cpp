// LD_PRELOAD shim for the soak test: before every glGenTextures it counts the textures that are
// alive in the current GL context (glIsTexture over every name handed out so far) and appends
// "live N" to the file named by VERMICOR_TEXTURE_LOG.
#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
GLuint highest = 0;

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" void glGenTextures(GLsizei n, GLuint* names) {
    static const auto real = next<void (*)(GLsizei, GLuint*)>("glGenTextures");
    static const auto isTexture = next<GLboolean (*)(GLuint)>("glIsTexture");
    if (const char* path = std::getenv("VERMICOR_TEXTURE_LOG")) {
        int live = 0;
        for (GLuint name = 1; name <= highest; ++name) live += isTexture(name) ? 1 : 0;
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "live %d\n", live);
            std::fclose(f);
        }
    }
    real(n, names);
    for (GLsizei i = 0; i < n; ++i) highest = std::max(highest, names[i]);
}
