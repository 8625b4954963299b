// Generates the demo's two images as 24-bit BMP files with the usual 54-byte headers:
//   Tube.bmp        256 x 256, tiles seamlessly both ways: scaled segments with a bright seam
//                   between rings and a stripe that winds around, so swelling, sway and the
//                   texture slide all show;
//   background.bmp  256 x 256, one cube wall: a framed grid over a glow, with a different hue
//                   in each quadrant, so the cube's turning reads clearly.
// Usage: make_images OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kTau = 6.283185307179586;

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void put(std::vector<std::uint8_t>& px, int w, int x, int y, Rgb c) {
    const auto clamp = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
    };
    std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
    p[0] = clamp(c.b);
    p[1] = clamp(c.g);
    p[2] = clamp(c.r);
}

void le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Rows bottom first, width a multiple of 4 so no row padding is needed.
bool writeBmp(const std::string& path, int w, int h, const std::vector<std::uint8_t>& px) {
    std::vector<std::uint8_t> out;
    const auto size = static_cast<std::uint32_t>(54 + px.size());
    out.push_back('B');
    out.push_back('M');
    le(out, size, 4);
    le(out, 0, 4);
    le(out, 54, 4);
    le(out, 40, 4);
    le(out, static_cast<std::uint32_t>(w), 4);
    le(out, static_cast<std::uint32_t>(h), 4);
    le(out, 1, 2);
    le(out, 24, 2);
    le(out, 0, 4);
    le(out, static_cast<std::uint32_t>(px.size()), 4);
    le(out, 2835, 4);
    le(out, 2835, 4);
    le(out, 0, 4);
    le(out, 0, 4);
    out.insert(out.end(), px.begin(), px.end());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// u runs around the tube, v along it; every term is periodic in both over the tile.
std::vector<std::uint8_t> tube(int n) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 3);
    const Rgb deep{0.35, 0.05, 0.12}, flesh{0.95, 0.45, 0.35}, seam{1.0, 0.9, 0.55};
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double u = double(x) / n, v = double(y) / n;
            // Two segments along, four scales around.
            const double cu = std::fmod(u * 4.0 + 0.5 * std::floor(v * 2.0), 1.0);
            const double cv = std::fmod(v * 2.0, 1.0);
            const double du = std::fabs(cu - 0.5) * 2.0, dv = std::fabs(cv - 0.5) * 2.0;
            const double dome = std::clamp(1.0 - std::sqrt(du * du * 0.8 + dv * dv), 0.0, 1.0);
            Rgb c = mix(deep, flesh, 0.25 + 0.75 * dome);
            // A stripe that winds once around per tile.
            const double wind = 0.5 + 0.5 * std::sin(kTau * (u + v));
            c = mix(c, Rgb{0.25, 0.55, 0.9}, 0.35 * std::pow(wind, 6.0));
            // Bright seams between the segments.
            const double ring = std::pow(0.5 + 0.5 * std::cos(kTau * v * 2.0), 24.0);
            c = mix(c, seam, 0.8 * ring);
            put(px, n, x, y, c);
        }
    }
    return px;
}

std::vector<std::uint8_t> background(int n) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 3);
    const Rgb quadrant[4] = {{0.10, 0.15, 0.45}, {0.40, 0.10, 0.40}, {0.05, 0.35, 0.35},
                             {0.40, 0.25, 0.05}};
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double u = (x + 0.5) / n - 0.5, v = (y + 0.5) / n - 0.5;
            const int q = (u < 0 ? 0 : 1) + (v < 0 ? 0 : 2);
            const double r = std::sqrt(u * u + v * v);
            Rgb c = mix(quadrant[q], Rgb{0.02, 0.02, 0.05}, std::clamp(r * 1.6, 0.0, 1.0));
            c = mix(c, Rgb{1.0, 0.95, 0.8}, std::exp(-r * r * 60.0) * 0.9);
            const bool grid = (x % 32) < 2 || (y % 32) < 2;
            if (grid) c = mix(c, Rgb{0.6, 0.8, 1.0}, 0.45);
            const bool frame = x < 6 || y < 6 || x >= n - 6 || y >= n - 6;
            if (frame) c = Rgb{0.9, 0.75, 0.3};
            put(px, n, x, y, c);
        }
    }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_images OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    constexpr int n = 256;
    if (!writeBmp(dir + "/Tube.bmp", n, n, tube(n)) ||
        !writeBmp(dir + "/background.bmp", n, n, background(n))) {
        std::fprintf(stderr, "make_images: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
