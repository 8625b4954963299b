// The F1 round trip through the SDL layer (close the window, a new Form1, pixel format,
// context, scene set-up with both images) against a bare SDL GL window replaced in the same way
// and given the same work by hand: window, context, the two decodes and their six uploads.
// Needs an X server.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/form1.h"
#include "app/mVermicor.h"
#include "images.h"
#include "platform/sdl/sdl_platform.h"
#include "texture/image.h"

namespace {

using namespace mVermicor;

bool started() {
    static const bool ok = platform::sdl::start();
    return ok;
}

// Read as the texture class reads: whole-file stdio reads.
std::vector<std::uint8_t> readAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[1 << 16];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

void upload(const Image& img) {
    GLuint names[3];
    glGenTextures(3, names);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, img.width, img.height, 0, GL_BGR, GL_UNSIGNED_BYTE,
                     img.pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, names[2]);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, img.width, img.height, GL_BGR, GL_UNSIGNED_BYTE,
                      img.pixels.data());
}

// A bare window replaced as the program replaces its window at F1: the previous one taken down,
// then a new one created, given a context, shown, both images uploaded as the demo does, and
// events delivered. Taking the old one down first matters for a fair pair: the X server and
// the driver finish a window's teardown after it is asked for, and that work falls on whatever
// runs next; here each side pays for its own.
class BareWindow {
public:
    ~BareWindow() { takeDown(); }
    void replace(const std::string& images) {
        takeDown();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window_ = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 312, 213,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context_ = SDL_GL_CreateContext(window_);
        SDL_ShowWindow(window_);
        for (const char* name : {"Tube.bmp", "background.bmp"}) {
            upload(decodeBmp(readAll(images + name)).image);
        }
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
        }
        glFinish();
    }

private:
    void takeDown() {
        if (window_ == nullptr) return;
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

std::string imagesFolder() {
    char* base = SDL_GetBasePath();
    const std::string images = std::string(base) + "Data/images/";
    SDL_free(base);
    return images;
}

// An F1 round trip and a bare window's life in turn, each timed on its own (the pairs of the
// toggle ratio).
void BM_TogglePair(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no display");
        return;
    }
    if (!vbench::imagesOpen()) std::exit(1);
    const std::string images = imagesFolder();
    BareWindow reference;
    auto window = std::make_unique<Form1>();
    fullscreen = false;
    createGlWindow(*window, 640, 480, 16, fullscreen);
    using Clock = std::chrono::steady_clock;
    Clock::duration program{}, bare{};
    for (auto _ : state) {
        const auto a = Clock::now();
        window->close();
        window = std::make_unique<Form1>();
        createGlWindow(*window, 640, 480, 16, fullscreen);
        platform::toolkit().doEvents();
        glFinish();
        const auto b = Clock::now();
        reference.replace(images);
        const auto c = Clock::now();
        program += b - a;
        bare += c - b;
    }
    window->close();
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["program_ms"] = ms(program);
    state.counters["reference_ms"] = ms(bare);
}
BENCHMARK(BM_TogglePair)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
