// cTexture observed through GL state on a real context: names, filters, component counts, the
// uploads of odd widths, and what unloading deletes.
#include "texture/texture.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fake_test.h"
#include "headless_gl.h"
#include "platform/gl.h"

namespace {

using mVermicor::cTexture;

// Fixture for tests that load real image files through cTexture. Files go into a directory of this
// process's own, under numbered names, and are removed after each test. A cTexture local to a test
// body is destroyed before the fixture's members, so its destructor still runs while gl exists.
class Texture : public vtest::FakeTest {
protected:
    // Writes a RAW file of width x height RGBA pixels whose bytes count up from 1.
    std::string raw(int width, int height) {
        // The counter gives each call a new name, so two images made in one test don't overwrite
        // each other.
        const auto path = dir / ("img" + std::to_string(files++) + ".raw");
        std::vector<char> bytes(static_cast<std::size_t>(width * height * 4));
        // Values wrap at a byte: index 254 holds 255 and index 255 holds 0. For 0 x 0 nothing is
        // written and the file is empty.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i + 1);
        // The temporary stream closes at the end of this statement, so the data is flushed before
        // the caller gets the path.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        return path.string();
    }
    // A 24-bit uncompressed TGA, bottom row first, pixel bytes counting up from 1.
    std::string tga24(int width, int height) {
        const auto path = dir / ("img" + std::to_string(files++) + ".tga");
        // An 18-byte zeroed header: type 2 is uncompressed true colour, and the zero in the last
        // byte puts the origin at the bottom left. Only the low bytes of the 16-bit width and
        // height are set, so each side must stay below 256.
        std::vector<char> bytes(18);
        bytes[2] = 2;
        bytes[12] = static_cast<char>(width);
        bytes[14] = static_cast<char>(height);
        bytes[16] = 24;
        for (int i = 0; i < width * height * 3; ++i) bytes.push_back(static_cast<char>(i + 1));
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        return path.string();
    }
    // Bytes written as given.
    std::string file(const std::vector<std::uint8_t>& bytes, const char* ext) {
        const auto path = dir / ("img" + std::to_string(files++) + ext);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return path.string();
    }
    // The 54 bytes of a 24-bit BMP's headers claiming width x height, and no pixels.
    static std::vector<std::uint8_t> bmpHeader(std::int32_t width, std::int32_t height) {
        std::vector<std::uint8_t> b(54);
        // Stores v with its lowest byte first, as BMP needs on any host: 26000 is 0x6590 and
        // becomes 90 65 00 00.
        const auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        // Pixels start after the 14-byte file header and the 40-byte info header, 54 bytes in. The
        // compression field stays zero, which means plain RGB.
        put(10, 54);
        put(14, 40);
        put(18, static_cast<std::uint32_t>(width));
        put(22, static_cast<std::uint32_t>(height));
        b[26] = 1;
        b[28] = 24;
        return b;
    }
    static GLint bound() {
        // Starting from -1 keeps a query that stored nothing from passing for name 0.
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }

    vtest::ScopedContext gl;
    // The process id keeps test processes running at the same time out of each other's files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vermicor-texture-" + std::to_string(::getpid()));
    int files = 0;
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Texture, NewObjectBindsNameZeroWithFilterZero) {
    cTexture t;
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(t.getFilter(), 0);
    // A non-zero name is bound first, so that a binding of 0 afterwards can come only from
    // useTexture.
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    t.useTexture();
    EXPECT_EQ(bound(), 0);
}

TEST_F(Texture, UnknownFileTypeReadsNothingButSelectsTheMipmappedFilter) {
    cTexture t;
    t.loadTexture("/nonexistent/file", 5);
    EXPECT_EQ(t.getFilter(), 2);
    EXPECT_EQ(t.textureNames(), (std::array<std::uint32_t, 3>{0, 0, 0}));
}

TEST_F(Texture, BuildsNearestLinearAndMipmappedTextures) {
    cTexture t;
    t.loadTexture(raw(4, 4), cTexture::kRaw, 4, 4);
    EXPECT_EQ(t.getFilter(), 2);
    EXPECT_EQ(bound(), static_cast<GLint>(t.textureNames()[2])) << "texture 2 is left bound";
    // Indexed by filter number; each row is the magnifying filter, then the minifying one.
    const GLint expected[3][2] = {
        {GL_NEAREST, GL_NEAREST}, {GL_LINEAR, GL_LINEAR}, {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST}};
    for (int f = 0; f < 3; ++f) {
        t.setFilter(f);
        t.useTexture();
        EXPECT_EQ(bound(), static_cast<GLint>(t.textureNames()[static_cast<std::size_t>(f)]));
        GLint mag = 0, min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(mag, expected[f][0]) << "filter " << f;
        EXPECT_EQ(min, expected[f][1]) << "filter " << f;
    }
    // Filter 2's texture is still bound from the last pass. Its levels are 4, 2 and 1 wide, so
    // level 2 has width 1 only if the chain reaches its end.
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 1) << "the whole mipmap chain is built";
}

TEST_F(Texture, AlphaFlagSelectsFourComponentsAndTheRgbaLayoutIsTakenAsStored) {
    cTexture rgba, bgr;
    rgba.loadTexture(raw(2, 1), cTexture::kRaw, 2, 1);  // bytes 1..8
    bgr.loadTexture(tga24(2, 1), cTexture::kTga);       // bytes 1..6
    GLint alphaBits = 0;
    rgba.setFilter(0);
    rgba.useTexture();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    EXPECT_GT(alphaBits, 0);
    std::uint8_t px[8] = {};
    // Asking for RGBA shows whether the channels were reordered: bytes taken as BGRA would read
    // back as 3, 2, 1, 4 for the first pixel.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(std::vector<int>(px, px + 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    bgr.setFilter(0);
    bgr.useTexture();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    EXPECT_EQ(alphaBits, 0);
    // TGA stores blue first, so reading as BGR gives the file's order back only if red and blue
    // kept their places in the upload.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(std::vector<int>(px, px + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Texture, OddWidthsUploadRowsExactlyAsTheBufferHoldsThem) {
    // Rows of width x 3 bytes that are not a multiple of 4: each row must start right after
    // the previous one, and nothing past the buffer may be read (ASan watches the upload).
    for (int width : {1, 2, 3, 5}) {
        // These widths give rows of 3, 6, 9 and 15 bytes. At an unpack alignment of 4, width 1
        // would take its second row from offset 4 instead of 3 and read 5 where 4 belongs.
        cTexture t;
        const int height = 3;
        t.loadTexture(tga24(width, height), cTexture::kTga);
        t.setFilter(0);
        t.useTexture();
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width * height * 3));
        // Packing has its own alignment, separate from the upload's. At the default of 4, GL would
        // pad the rows it writes, shifting the bytes and running past the end of px.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, px.data());
        for (std::size_t i = 0; i < px.size(); ++i) {
            ASSERT_EQ(px[i], static_cast<std::uint8_t>(i + 1))
                << "width " << width << " byte " << i;
        }
        // Unpack alignment belongs to the context, not to a texture, so a value left changed would
        // affect later uploads by other code.
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the unpack alignment is put back";
    }
}

// A 54-byte file claiming 26000 x 26000 pixels: no GL can hold that texture, so nothing is
// allocated or built, and the user is told which file, its size and the limit.
TEST_F(Texture, AnImageLargerThanTheGlCanHoldIsRefusedAndNamed) {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // The limit depends on the driver; where 26000 fits, the refusal can't be provoked and the
    // test stops here.
    ASSERT_LT(maxSide, 26000);
    const std::string path = file(bmpHeader(26000, 26000), ".bmp");
    cTexture t;
    testing::internal::CaptureStderr();
    t.loadTexture(path, cTexture::kBmp);
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole text is compared, so a further line, such as one about the absent pixel data,
    // would fail the test.
    EXPECT_EQ(err, "vermicor: " + path + ": image size 26000 x 26000 exceeds the largest " +
                       "texture side, " + std::to_string(maxSide) + "\n");
    EXPECT_EQ(t.textureNames(), (std::array<std::uint32_t, 3>{0, 0, 0})) << "no textures built";
    EXPECT_EQ(t.getFilter(), 2);
}

TEST_F(Texture, AShortFileLoadsWithOneLineSayingHowMuchWasMissing) {
    const std::string path = file(bmpHeader(4, 2), ".bmp");
    cTexture t;
    testing::internal::CaptureStderr();
    t.loadTexture(path, cTexture::kBmp);
    // 4 x 2 pixels of 3 bytes make 24; the 12-byte rows need no padding.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vermicor: " + path + ": truncated: 0 of 24 bytes of pixel data\n");
    EXPECT_NE(t.textureNames()[0], 0u) << "the picture still loads, black";

    testing::internal::CaptureStderr();
    t.loadTexture(dir / "absent.raw", cTexture::kRaw, 2, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vermicor: " + (dir / "absent.raw").string() + ": No such file or directory\n")
        << "an absent file is named once, not also as truncated";
}

// The two TGA boxes keep their texts, which name no file; a line on stderr beside each names it
// (and an absent file is named once, by the reason it could not be read).
TEST_F(Texture, EachTgaBoxComesWithALineNamingTheFile) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> header;  // 18 bytes: colour-map type, image type, depth
        const char* box;
    };
    const auto header = [](std::uint8_t mapType, std::uint8_t type, std::uint8_t depth) {
        std::vector<std::uint8_t> b(18);
        b[1] = mapType;
        b[2] = type;
        b[12] = b[14] = 1;
        b[16] = depth;
        return b;
    };
    const Case cases[] = {
        {"colourMapped", header(1, 1, 24), "Bad TGA Image Type"},
        {"sixteenBits", header(0, 2, 16), "Unsupported bitdepth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.header, ".tga");
        cTexture t;
        fake.log.clear();
        testing::internal::CaptureStderr();
        t.loadTexture(path, cTexture::kTga);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vermicor: " + path + ": " + c.box + "\n");
        EXPECT_EQ(fake.log,
                  std::vector<std::string>{"msgBox Vermicor|" + std::string(c.box) + "|0"});
    }

    const std::string absent = (dir / "absent.tga").string();
    cTexture t;
    fake.log.clear();
    testing::internal::CaptureStderr();
    t.loadTexture(absent, cTexture::kTga);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vermicor: " + absent + ": No such file or directory\n");
    EXPECT_EQ(fake.log, std::vector<std::string>{"msgBox Vermicor|Unsupported bitdepth|0"});
}

// A FIFO with no writer once blocked the load in open() for ever, and /dev/zero was read until
// memory ran out: only regular files are read, and anything else is named with the reason.
TEST_F(Texture, WhatIsNotARegularFileIsNamedAndNeverRead) {
    const std::string fifo = (dir / "fifo.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = (dir / "zero.bmp").string();
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string sock = (dir / "socket.bmp").string();
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(sock.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, sock.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    for (const std::string& path : {fifo, zero, sock}) {
        SCOPED_TRACE(path);
        cTexture t;
        testing::internal::CaptureStderr();
        t.loadTexture(path, cTexture::kBmp);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "vermicor: " + path + ": not a regular file\n");
    }
    ::close(s);
}

// A large image delivers the window's events while it loads (a 16384 x 16384 one takes seconds),
// and stops, building and saying nothing, once the load is no longer wanted (the window closed,
// Escape down). A small image never delivers any.
TEST_F(Texture, ALargeLoadDeliversEventsAndStopsWhenNoLongerWanted) {
    // 12 MiB of pixels, wider than the largest side uploaded: halved once before the uploads.
    std::vector<std::uint8_t> large = bmpHeader(8192, 512);
    large.resize(large.size() + std::size_t{8192} * 512 * 3, 0x40);
    const std::string path = file(large, ".bmp");
    int delivered = 0;
    int wantedFor = 1000;  // deliveries after which the load is given up
    mVermicor::setLoadHooks({[&] { ++delivered; }, [&] { return delivered < wantedFor; }});
    struct Unhook {
        ~Unhook() { mVermicor::setLoadHooks({}); }
    } unhook;

    cTexture small;
    small.loadTexture(raw(2, 2), cTexture::kRaw, 2, 2);
    EXPECT_EQ(delivered, 0) << "a small image runs through";

    cTexture whole;
    testing::internal::CaptureStderr();
    whole.loadTexture(path, cTexture::kBmp);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GE(delivered, 4) << "while reading, decoding, after decoding, halving";
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, whole.textureNames()[2]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4096);

    // Given up while reading, decoding, after it, halving, or between the uploads: nothing is
    // built (or what was begun is emptied again), nothing said, and no later load starts.
    const int steps = delivered;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        SCOPED_TRACE(stopAt);
        delivered = 0;
        wantedFor = stopAt;
        cTexture given;
        testing::internal::CaptureStderr();
        given.loadTexture(path, cTexture::kBmp);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(delivered, stopAt);
        for (const std::uint32_t name : given.textureNames()) {
            glBindTexture(GL_TEXTURE_2D, name);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(width, 0);
        }
        EXPECT_EQ(given.getFilter(), 2);
        cTexture later;
        later.loadTexture(raw(2, 2), cTexture::kRaw, 2, 2);
        EXPECT_EQ(later.textureNames()[0], 0u) << "a later load does not start";
    }
}

// An image with a side past 4096 is uploaded halved until it fits (a 16384-pixel one once held
// the window's events for seconds in single GL calls): both sides halve, an odd side rounds up,
// and each texel is the rounded mean of the block it covers, fewer pixels at an odd edge.
TEST_F(Texture, ImagesPastTheLargestUploadedSideAreHalvedUntilTheyFit) {
    struct Case {
        int width, height, uploadedWidth, uploadedHeight;
    };
    for (const Case c : {Case{4096, 1, 4096, 1}, Case{4097, 1, 2049, 1}, Case{1, 16384, 1, 4096},
                         Case{8194, 3, 2049, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        cTexture t;
        t.loadTexture(raw(c.width, c.height), cTexture::kRaw, c.width, c.height);
        for (const std::uint32_t name : t.textureNames()) {
            glBindTexture(GL_TEXTURE_2D, name);
            GLint width = 0, height = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            if (name == t.textureNames()[2]) {  // gluBuild2DMipmaps makes the sides powers of 2
                EXPECT_LE(width, 4096);
                EXPECT_LE(height, 4096);
                continue;
            }
            EXPECT_EQ(width, c.uploadedWidth);
            EXPECT_EQ(height, c.uploadedHeight);
        }
    }

    // 8194 x 3, halved twice to 2049 x 1. Red alternates 0 and 200 along a row: 100. Green is
    // 255 in the top row only: the first halving's second row is that row alone (255), the
    // second's one row the mean of 0 and 255 (128). Blue is 255 in the last two columns, which
    // the first halving's odd last column holds alone: the last texel's blue only.
    const int w = 8194, h = 3;
    std::vector<char> bytes(std::size_t{w} * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            char* p = &bytes[(std::size_t{static_cast<unsigned>(y)} * w + x) * 4];
            p[0] = static_cast<char>(x % 2 ? 200 : 0);
            p[1] = static_cast<char>(y == 2 ? 255 : 0);
            p[2] = static_cast<char>(x >= 8192 ? 255 : 0);
            p[3] = static_cast<char>(255);
        }
    }
    const auto path = dir / "pattern.raw";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    cTexture t;
    t.loadTexture(path.string(), cTexture::kRaw, w, h);
    glBindTexture(GL_TEXTURE_2D, t.textureNames()[0]);
    std::vector<std::uint8_t> texels(2049 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int x = 0; x < 2049; ++x) {
        SCOPED_TRACE(x);
        const std::uint8_t* p = &texels[static_cast<std::size_t>(x) * 4];
        EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}),
                  (std::array<int, 4>{100, 128, x == 2048 ? 255 : 0, 255}));
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(Texture, EmptyImageStillGeneratesThreeNames) {
    cTexture t;
    // The file exists but is empty. Unlike an unknown type or a refused size, which leave the
    // names at zero, an empty image still gets its names.
    t.loadTexture(raw(0, 0), cTexture::kRaw, 0, 0);
    for (std::uint32_t name : t.textureNames()) EXPECT_NE(name, 0u);
    EXPECT_EQ(t.getFilter(), 2);
}

TEST_F(Texture, SecondLoadKeepsTheFirstTexturesAndUnloadDeletesOnlyTheLatest) {
    cTexture t;
    t.loadTexture(raw(2, 2), cTexture::kRaw, 2, 2);
    // A copy, because the next load replaces the names the object holds. After that only this copy
    // can still reach the first three textures.
    const auto first = t.textureNames();
    t.loadTexture(raw(2, 2), cTexture::kRaw, 2, 2);
    const auto second = t.textureNames();
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(first[static_cast<std::size_t>(i)], second[static_cast<std::size_t>(i)]);
    t.unloadTexture();
    for (int i = 0; i < 3; ++i) {
        // glIsTexture is true only for a name that has been bound and not deleted, so this shows
        // that the first textures were really created and outlived the unload.
        EXPECT_TRUE(glIsTexture(first[static_cast<std::size_t>(i)])) << "first load, texture " << i;
        EXPECT_FALSE(glIsTexture(second[static_cast<std::size_t>(i)]))
            << "second load, texture " << i;
    }
    t.unloadTexture();  // again: names that no longer exist, which GL ignores
    // GL keeps an error flag until it is read, so this also covers the earlier calls in this test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture, DestructionDeletesTheTextures) {
    // Kept outside the inner scope so that the names can be checked once the object is gone.
    std::array<std::uint32_t, 3> names{};
    {
        cTexture t;
        t.loadTexture(raw(2, 2), cTexture::kRaw, 2, 2);
        names = t.textureNames();
        // Needed for the check after the scope to mean anything: glIsTexture is also false for
        // names that never became textures.
        EXPECT_TRUE(glIsTexture(names[0]));
    }
    for (std::uint32_t name : names) EXPECT_FALSE(glIsTexture(name));
}

}  // namespace
