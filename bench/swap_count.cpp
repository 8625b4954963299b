// LD_PRELOAD shim for the screen savers' benchmark: counts the frames a program presents, in
// the 8-byte file VERMICOR_SWAP_COUNT names (mapped, so that a program ended by a signal leaves
// its count). It stands in front of the ways a frame is presented: SDL_GL_SwapWindow (the
// program's; SDL then swaps through a GLX pointer of its own, not counted twice) and
// eglSwapBuffers (Debian's xscreensaver GL hacks draw with EGL: their glXSwapBuffers is their
// own, calling it), or glXSwapBuffers for a hack built on GLX.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

struct SDL_Window;
struct _XDisplay;

namespace {

std::uint64_t* counter() {
    static std::uint64_t* mapped = []() -> std::uint64_t* {
        const char* path = std::getenv("VERMICOR_SWAP_COUNT");
        if (path == nullptr) return nullptr;
        const int fd = open(path, O_RDWR);
        if (fd < 0) return nullptr;
        void* p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(p);
    }();
    return mapped;
}

void count() {
    if (std::uint64_t* c = counter()) std::atomic_ref<std::uint64_t>(*c).fetch_add(1);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto real = next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    count();
    real(window);
}

extern "C" void glXSwapBuffers(_XDisplay* display, unsigned long drawable) {
    static const auto real = next<void (*)(_XDisplay*, unsigned long)>("glXSwapBuffers");
    count();
    real(display, drawable);
}

extern "C" unsigned eglSwapBuffers(void* display, void* surface) {
    static const auto real = next<unsigned (*)(void*, void*)>("eglSwapBuffers");
    count();
    return real(display, surface);
}
