// Generates the demo's two images as 24-bit BMP files with the usual 54-byte headers:
//   Tube.bmp        256 x 256, tiles seamlessly both ways: scaled segments with a bright seam
//                   between rings and a stripe that winds around, so swelling, sway and the
//                   texture slide all show;
//   background.bmp  256 x 256, one cube wall: a framed grid over a glow, with a different hue
//                   in each quadrant, so the cube's turning reads clearly.
//   vermicor-N.png  in ICON_FOLDER, for the hicolor sizes N of 16 to 256 (with --icons
//                   ICON_FOLDER): the tube's wave on a rounded dark tile, as uncompressed RGBA
//                   PNG;
//   vermicor.ico    the same icon for Windows (with --ico FILE): 16, 24, 32 and 48 pixels as
//                   32-bit DIBs, 256 as PNG, as Windows' own icons hold them;
//   window_icon.cpp the same sizes as the icon PNGs, as a C++ array in the layout of X11's
//                   _NET_WM_ICON (with --window-icon FILE): for each size its width, its height
//                   and its pixels as 0xAARRGGBB, row by row; the SDL layer offers it on every
//                   window of the program, so that the desktop needs no file to show it.
//   web-icons/      the icon for the page (with --web-icons FOLDER): vermicor-32.png (its
//                   favicon), -192 and -512 (its manifest's), and vermicor-maskable-512.png,
//                   the icon on a full square of the tile's colour for launchers that crop it
//                   to their own shape (inside the middle 80 %, the zone every shape keeps);
// Usage: make_images OUTPUT_FOLDER [--icons ICON_FOLDER] [--ico ICO_FILE] [--window-icon FILE]
//        [--web-icons FOLDER]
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

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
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
    return writeFile(path, out);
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
    const Rgb quadrant[4] = {
        {0.10, 0.15, 0.45}, {0.40, 0.10, 0.40}, {0.05, 0.35, 0.35}, {0.40, 0.25, 0.05}};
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

// ---- PNG without a compression library: deflate's stored blocks are enough for icons.

std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc32(body.data(), body.size()));
}

std::vector<std::uint8_t> png(int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> raw;  // each row: filter byte 0, then the pixels
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        const auto row = rgba.begin() + static_cast<long>(y) * w * 4;
        raw.insert(raw.end(), row, row + w * 4);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at),
                 raw.begin() + static_cast<long>(at + n));
        at += n;
        if (n == 0) break;
    }
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, static_cast<std::uint32_t>(w));
    be32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool writePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgba) {
    return writeFile(path, png(w, h, rgba));
}

void le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

// An icon image as Windows stores it: a 32-bit DIB of twice the height (the colour rows bottom
// first, blue-green-red-alpha, then a 1-bit mask that the alpha makes unused).
std::vector<std::uint8_t> dib(int n, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    le32(out, 40);
    le32(out, static_cast<std::uint32_t>(n));
    le32(out, static_cast<std::uint32_t>(2 * n));
    le16(out, 1);
    le16(out, 32);
    for (int i = 0; i < 6; ++i) le32(out, 0);
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * n + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    const std::size_t maskRow = ((static_cast<std::size_t>(n) + 31) / 32) * 4;
    out.insert(out.end(), maskRow * static_cast<std::size_t>(n), 0);
    return out;
}

std::vector<std::uint8_t> icon(int n);

bool writeIco(const std::string& path) {
    const int sizes[] = {16, 24, 32, 48, 256};
    std::vector<std::vector<std::uint8_t>> images;
    for (int n : sizes) images.push_back(n == 256 ? png(n, n, icon(n)) : dib(n, icon(n)));
    std::vector<std::uint8_t> out;
    le16(out, 0);
    le16(out, 1);  // an icon
    le16(out, static_cast<std::uint32_t>(images.size()));
    std::uint32_t at = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = sizes[i];
        out.push_back(static_cast<std::uint8_t>(n == 256 ? 0 : n));  // 0 means 256
        out.push_back(static_cast<std::uint8_t>(n == 256 ? 0 : n));
        out.insert(out.end(), {0, 0});
        le16(out, 1);   // planes
        le16(out, 32);  // bits per pixel
        le32(out, static_cast<std::uint32_t>(images[i].size()));
        le32(out, at);
        at += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return writeFile(path, out);
}

// The wave of the tube on a rounded dark tile, 4 x 4 samples a pixel.
std::vector<std::uint8_t> icon(int n) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double r = 0, g = 0, b = 0, cover = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double u = (x + (sx + 0.5) / 4) / n, v = (y + (sy + 0.5) / 4) / n;
                    const double cu = std::fabs(u - 0.5), cv = std::fabs(v - 0.5);
                    const double corner =
                        std::hypot(std::max(cu - 0.32, 0.0), std::max(cv - 0.32, 0.0));
                    if (corner > 0.14) continue;  // outside the rounded tile
                    Rgb c = mix(Rgb{0.10, 0.12, 0.35}, Rgb{0.02, 0.02, 0.08}, v);
                    const double centre = 0.5 + 0.18 * std::sin(kTau * (u - 0.1));
                    const double half = 0.11 + 0.05 * std::sin(kTau * u * 2);
                    const double d = std::fabs(v - centre) / half;
                    if (d < 1.0) {
                        const double shade = std::sqrt(1.0 - d * d);
                        c = mix(Rgb{0.35, 0.05, 0.12}, Rgb{0.95, 0.45, 0.35}, shade);
                        const double ring = std::pow(0.5 + 0.5 * std::cos(kTau * u * 5), 16.0);
                        c = mix(c, Rgb{1.0, 0.9, 0.55}, 0.8 * ring * shade);
                    }
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    cover += 1;
                }
            }
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
            const auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
            };
            if (cover > 0) {
                p[0] = byte(r / cover);
                p[1] = byte(g / cover);
                p[2] = byte(b / cover);
            }
            p[3] = byte(cover / 16);
        }
    }
    return px;
}

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// The icon inside the middle 80 % of an opaque square of the tile's colour, n x n pixels.
std::vector<std::uint8_t> maskableIcon(int n) {
    const int inner = n * 4 / 5, at = (n - inner) / 2;
    const std::vector<std::uint8_t> tile = icon(inner);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4);
    const std::uint8_t back[3] = {15, 18, 56};
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
            const bool in = x >= at && x < at + inner && y >= at && y < at + inner;
            const std::uint8_t* q =
                in ? &tile[(static_cast<std::size_t>(y - at) * inner + (x - at)) * 4] : nullptr;
            const int alpha = q != nullptr ? q[3] : 0;
            for (int c = 0; c < 3; ++c) {
                const int over = q != nullptr ? q[c] : 0;
                p[c] = static_cast<std::uint8_t>((over * alpha + back[c] * (255 - alpha)) / 255);
            }
            p[3] = 255;
        }
    }
    return px;
}

bool writeWebIcons(const std::string& folder) {
    for (int size : {32, 192, 512}) {
        if (!writePng(folder + "/vermicor-" + std::to_string(size) + ".png", size, size,
                      icon(size))) {
            return false;
        }
    }
    return writePng(folder + "/vermicor-maskable-512.png", 512, 512, maskableIcon(512));
}

bool writeWindowIcon(const std::string& path) {
    std::string text =
        "// Generated by tools/make_images.cpp: the program's icon in X11's _NET_WM_ICON layout.\n"
        "#include \"platform/sdl/window_icon.h\"\n\n"
        "namespace platform::sdl {\n\nconst std::uint32_t kWindowIcon[] = {\n";
    std::size_t count = 0;
    char word[16];
    const auto add = [&](std::uint32_t v) {
        std::snprintf(word, sizeof word, "0x%08x,", static_cast<unsigned>(v));
        text += word;
        text += ++count % 8 == 0 ? "\n" : " ";
    };
    for (int n : kIconSizes) {
        add(static_cast<std::uint32_t>(n));
        add(static_cast<std::uint32_t>(n));
        const std::vector<std::uint8_t> rgba = icon(n);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            add(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
        }
    }
    text += "};\n\nconst std::size_t kWindowIconLength = " + std::to_string(count) +
            ";\n\n}  // namespace platform::sdl\n";
    return writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, icons, ico, windowIcon, webIcons;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--icons" && i + 1 < argc) {
            icons = argv[++i];
        } else if (arg == "--ico" && i + 1 < argc) {
            ico = argv[++i];
        } else if (arg == "--window-icon" && i + 1 < argc) {
            windowIcon = argv[++i];
        } else if (arg == "--web-icons" && i + 1 < argc) {
            webIcons = argv[++i];
        } else if (dir.empty()) {
            dir = arg;
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr,
                     "usage: make_images OUTPUT_FOLDER [--icons ICON_FOLDER] [--ico ICO_FILE] "
                     "[--window-icon FILE] [--web-icons FOLDER]\n");
        return 2;
    }
    constexpr int n = 256;
    if (!writeBmp(dir + "/Tube.bmp", n, n, tube(n)) ||
        !writeBmp(dir + "/background.bmp", n, n, background(n))) {
        std::fprintf(stderr, "make_images: cannot write into %s\n", dir.c_str());
        return 1;
    }
    if (!icons.empty()) {
        for (int size : kIconSizes) {
            const std::string path = icons + "/vermicor-" + std::to_string(size) + ".png";
            if (!writePng(path, size, size, icon(size))) {
                std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    if (!windowIcon.empty() && !writeWindowIcon(windowIcon)) {
        std::fprintf(stderr, "make_images: cannot write %s\n", windowIcon.c_str());
        return 1;
    }
    if (!webIcons.empty() && !writeWebIcons(webIcons)) {
        std::fprintf(stderr, "make_images: cannot write into %s\n", webIcons.c_str());
        return 1;
    }
    if (!ico.empty() && !writeIco(ico)) {
        std::fprintf(stderr, "make_images: cannot write %s\n", ico.c_str());
        return 1;
    }
    return 0;
}
