// LD_PRELOAD shim for the picture test: the first frame the program presents, read from the back
// buffer just before the swap, written to the file named by VERMICOR_FIRST_FRAME as a binary
// PPM (rows top first). The first frame's time is 0, so it is the same picture on every
// platform.
#include <GL/gl.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

struct SDL_Window;

namespace {
template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
template <class F>
F any(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

void writeFrame(const char* path) {
    const auto getIntegerv = any<void (*)(GLenum, GLint*)>("glGetIntegerv");
    const auto pixelStorei = any<void (*)(GLenum, GLint)>("glPixelStorei");
    const auto readBuffer = any<void (*)(GLenum)>("glReadBuffer");
    const auto readPixels =
        any<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    GLint viewport[4] = {0, 0, 0, 0};
    getIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    pixelStorei(GL_PACK_ALIGNMENT, 1);
    readBuffer(GL_BACK);
    readPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y)
        std::fwrite(&rgb[static_cast<std::size_t>(y) * w * 3], 3, w, f);
    std::fclose(f);
}
}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto real = next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    static bool written = false;
    if (!written) {
        written = true;
        if (const char* path = std::getenv("VERMICOR_FIRST_FRAME")) writeFrame(path);
    }
    real(window);
}
