// The F1 round trip through the SDL layer (close the window, a new Form1, pixel format,
// context, scene set-up with both images) against a bare SDL GL window given the same work by
// hand: window, context, the two decodes and their six uploads; and against a bare window that
// also makes the calls the program's contract asks of a new window (the 16-bit colour request,
// raise and input focus), to tell the program's own cost from the cost of those calls. Needs
// an X server.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/form1.h"
#include "app/mVermicor.h"
#include "platform/sdl/sdl_platform.h"
#include "texture/image.h"

namespace {

using namespace mVermicor;

bool started() {
    static const bool ok = platform::sdl::start();
    return ok;
}

void BM_F1RoundTrip(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no display");
        return;
    }
    auto window = std::make_unique<Form1>();
    fullscreen = false;
    createGlWindow(*window, 640, 480, 16, fullscreen);
    for (auto _ : state) {
        window->close();
        window = std::make_unique<Form1>();
        createGlWindow(*window, 640, 480, 16, fullscreen);
        platform::toolkit().doEvents();
        glFinish();
    }
    window->close();
}
BENCHMARK(BM_F1RoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

// One bare window's life: created, given a context, shown, both images uploaded as the demo
// does, events delivered, taken down. With `contractCalls`, also the 5/6/5 colour request of a
// 16-bit pixel format, and the raise and input focus of a new window, as the SDL layer makes
// them.
void bareWindowCycle(const std::string& images, bool contractCalls = false) {
    if (contractCalls) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 312,
                                     213, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    SDL_ShowWindow(w);
    if (contractCalls) {
        SDL_RaiseWindow(w);
        SDL_SetWindowInputFocus(w);
    }
    for (const char* name : {"Tube.bmp", "background.bmp"}) {
        upload(decodeBmp(readAll(images + name)).image);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
    }
    glFinish();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
}

std::string imagesFolder() {
    char* base = SDL_GetBasePath();
    const std::string images = std::string(base) + "Data/images/";
    SDL_free(base);
    return images;
}

void BM_BareSdlWindow(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string images = imagesFolder();
    for (auto _ : state) bareWindowCycle(images);
}
BENCHMARK(BM_BareSdlWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// An F1 round trip and a bare window's life in turn, each timed on its own (the pairs of the
// toggle ratio); argument 1: the bare window makes the contract's calls too.
void BM_TogglePair(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string images = imagesFolder();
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
        bareWindowCycle(images, state.range(0) == 1);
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
BENCHMARK(BM_TogglePair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
