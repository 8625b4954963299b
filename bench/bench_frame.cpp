// Frame, scene set-up and decode benchmarks on a headless Mesa GL (llvmpipe), as bench/report.py
// reads them:
//   FramePair           one frame as the demo draws it (immediate mode), glFinish included, and
//                       the same picture from vertex arrays (the same GL state and vertices, one
//                       glDrawArrays per object: what the driver needs for this picture) in
//                       turn, each timed on its own (the pairs of the frame ratio)
//   ProgramSide         drawScene with no context current: the program's own work (waves,
//                       corners, calls into the GL dispatch) without the driver's
//   InitScene           two decodes, six uploads, two mipmap chains
//   DecodePair          a reader on a 4096 x 4096 image and a memcpy of the same bytes in turn
//                       (the pairs of the decode ratios)
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/mVermicor.h"
#include "fake_scope.h"
#include "headless_gl.h"
#include "images.h"
#include "scene/geometry.h"
#include "texture/image.h"

namespace {

using namespace mVermicor;

struct Gl {
    vtest::FakeScope scope;
    vtest::ScopedContext context;
    Gl() {
        scope.fake.folder = VERMICOR_BUILD_DIR;
        if (!vbench::imagesOpen()) std::exit(1);
        resizeScene(640, 480);
        initScene();
        elapsedTime = 12345;
        drawScene();  // ring state of a running demo
    }
};

Gl& gl() {
    static Gl instance;
    return instance;
}

void size(benchmark::State& state) {
    resizeScene(static_cast<std::int32_t>(state.range(0)),
                static_cast<std::int32_t>(state.range(1)));
}

// The scene's vertices as arrays: texture coordinate (s, t) then position (x, y, z).
struct Arrays {
    std::vector<float> cube, tube;
};

// The same vertices the frame sends, from the scene's own geometry.
Arrays buildArrays() {
    Arrays a;
    const auto add = [](std::vector<float>& to, const Corner& c) {
        to.insert(to.end(), {c.s, c.t, c.x, c.y, c.z});
    };
    for (const Face& face : kCube) {
        for (const Corner& c : face.corners) add(a.cube, c);
    }
    const auto corner = [&](int r, int k) { add(a.tube, tubeCorner(r, k)); };
    for (int i = 0; i < kRings - 1; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            corner(i, j);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
        }
    }
    return a;
}

void drawArrays(const std::vector<float>& v) {
    glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), v.data());
    glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), v.data() + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(v.size() / 5));
}

// The vertex-array frame, drawn with the textures the scene bound.
struct ArrayFrame {
    Arrays a = buildArrays();
    GLuint tubeName = 0, backgroundName = 0;
    float t = 0;
    ArrayFrame() {
        GLint bound = 0;
        drawScene();  // leaves the tube texture bound; the background is the other object
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        tubeName = static_cast<GLuint>(bound);
        backgroundName = tubeName > 3 ? tubeName - 3 : tubeName + 3;
        t = static_cast<float>(static_cast<double>(elapsedTime) / 300.0);
    }
    void draw() const {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glPushMatrix();
        glTranslatef(0, 0, -5);
        glRotatef(25 * t, 1, 0, 0);
        glRotatef(45 * t, 0, 1, 0);
        glScalef(5, 5, 5);
        glBindTexture(GL_TEXTURE_2D, backgroundName);
        drawArrays(a.cube);
        glPopMatrix();
        glBindTexture(GL_TEXTURE_2D, tubeName);
        glTranslatef(0, 0, -4.6f);
        glRotatef(4 * t, 0, 0, 1);
        glTranslatef(0, -2.75f, 0);
        drawArrays(a.tube);
        glFinish();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
};

// The demo's frame and the vertex-array frame in turn, each timed on its own, so that whatever
// else the machine does meanwhile falls on both alike: the ratio of the two sums is the frame's
// cost against the driver's own for the picture.
void BM_FramePair(benchmark::State& state) {
    gl();
    size(state);
    const ArrayFrame reference;
    using Clock = std::chrono::steady_clock;
    Clock::duration program{}, driver{};
    for (auto _ : state) {
        const auto a = Clock::now();
        drawScene();
        glFinish();
        const auto b = Clock::now();
        reference.draw();
        const auto c = Clock::now();
        program += b - a;
        driver += c - b;
    }
    const auto us = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["program_us"] = us(program);
    state.counters["reference_us"] = us(driver);
}
BENCHMARK(BM_FramePair)->Args({640, 480})->Args({312, 213})->Unit(benchmark::kMicrosecond);

void BM_ProgramSide(benchmark::State& state) {
    gl();
    vtest::HeadlessGl::instance().release();
    for (auto _ : state) drawScene();
    vtest::ScopedContext again;  // leave a context for the benchmarks after this one
}

void BM_InitScene(benchmark::State& state) {
    gl();
    for (auto _ : state) {
        initScene();
        glFinish();
    }
}
BENCHMARK(BM_InitScene)->Unit(benchmark::kMillisecond);

// ---- decoders

constexpr int kSide = 4096;

void le(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> pixels(std::size_t n) {
    std::vector<std::uint8_t> p(n);
    std::uint32_t x = 12345;
    for (auto& v : p) v = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
    return p;
}

std::vector<std::uint8_t> bmp24() {
    std::vector<std::uint8_t> b = {'B', 'M'};
    le(b, 0, 4);
    le(b, 0, 4);
    le(b, 54, 4);
    le(b, 40, 4);
    le(b, kSide, 4);
    le(b, kSide, 4);
    le(b, 1, 2);
    le(b, 24, 2);
    for (int i = 0; i < 6; ++i) le(b, 0, 4);
    const auto p = pixels(std::size_t{kSide} * kSide * 3);
    b.insert(b.end(), p.begin(), p.end());
    return b;
}

std::vector<std::uint8_t> tga(bool rle) {
    std::vector<std::uint8_t> b = {
        0, 0, static_cast<std::uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le(b, kSide, 2);
    le(b, kSide, 2);
    b.push_back(24);
    b.push_back(0);
    const auto p = pixels(std::size_t{kSide} * kSide * 3);
    if (!rle) {
        b.insert(b.end(), p.begin(), p.end());
        return b;
    }
    // Alternating runs and raw packets of 8 pixels: a photo-like mix.
    for (std::size_t at = 0, packet = 0; at < p.size(); at += 8 * 3, ++packet) {
        if (packet % 2 == 0) {
            b.push_back(0x80 | 7);
            b.insert(b.end(), p.begin() + static_cast<long>(at),
                     p.begin() + static_cast<long>(at) + 3);
        } else {
            b.push_back(7);
            b.insert(b.end(), p.begin() + static_cast<long>(at),
                     p.begin() + static_cast<long>(at) + 24);
        }
    }
    return b;
}

// A decoder and the memcpy in turn, each timed on its own (the pairs of the decode ratios):
// microseconds per megabyte handed over, for the decoder (program_us) and for memcpy
// (reference_us). Argument: 0 BMP 24-bit, 1 TGA raw, 2 TGA RLE, 3 RAW.
void BM_DecodePair(benchmark::State& state) {
    static const auto bmp = bmp24(), tgaRaw = tga(false), tgaRle = tga(true),
                      raw = pixels(std::size_t{kSide} * kSide * 4);
    static const auto src = pixels(std::size_t{kSide} * kSide * 3);
    const auto decode = [&]() -> Decoded {
        switch (state.range(0)) {
            case 0: return decodeBmp(bmp);
            case 1: return decodeTga(tgaRaw);
            case 2: return decodeTga(tgaRle);
            default: return decodeRaw(raw, kSide, kSide);
        }
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration decoding{}, copying{};
    std::size_t decoded = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        const Decoded d = decode();
        benchmark::DoNotOptimize(d.image.pixels.data());
        const auto b = Clock::now();
        std::vector<std::uint8_t> dst(src.size());
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        const auto c = Clock::now();
        decoded += d.image.pixels.size();
        decoding += b - a;
        copying += c - b;
    }
    const auto perMegabyte = [](Clock::duration d, double bytes) {
        return std::chrono::duration<double, std::micro>(d).count() / (bytes / 1e6);
    };
    state.counters["program_us"] = perMegabyte(decoding, static_cast<double>(decoded));
    state.counters["reference_us"] = perMegabyte(
        copying, static_cast<double>(src.size()) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodePair)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ProgramSide)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
