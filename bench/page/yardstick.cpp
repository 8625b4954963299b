// The page's yardstick: the demo's frame (the background cube and the tube, their two images, the
// same size, state and vertices) written straight for WebGL 2 the plain fast way: one program
// that transforms on the GPU, one static index buffer, one vertex upload a frame. The benchmark
// runs it beside the page in the same browser (an instance of its own, on the same CPUs); what
// the page takes beyond it is the GL 1.1 adapter's cost.
//
// The page's script calls yardstick_frame(milliseconds) for every frame, as the page's own loop
// runs; window.yardstickStatus is 0 once it can draw, or 1 after the line saying which image it
// could not read.
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/report.h"
#include "scene/geometry.h"
#include "scene/scene.h"
#include "texture/image.h"

namespace {

using namespace mVermicor;

// Column-major, as GL's matrices.
using Matrix = std::array<float, 16>;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

Matrix identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix translate(const Matrix& m, float x, float y, float z) {
    Matrix t = identity();
    t[12] = x, t[13] = y, t[14] = z;
    return multiply(m, t);
}

Matrix scale(const Matrix& m, float s) {
    Matrix t = identity();
    t[0] = t[5] = t[10] = s;
    return multiply(m, t);
}

// glRotatef's matrix for a unit axis.
Matrix rotate(const Matrix& m, float degrees, float x, float y, float z) {
    const double a = degrees * 3.14159265358979 / 180;
    const auto c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float d = 1 - c;
    const Matrix r = {x * x * d + c,
                      y * x * d + z * s,
                      x * z * d - y * s,
                      0,
                      x * y * d - z * s,
                      y * y * d + c,
                      y * z * d + x * s,
                      0,
                      x * z * d + y * s,
                      y * z * d - x * s,
                      z * z * d + c,
                      0,
                      0,
                      0,
                      0,
                      1};
    return multiply(m, r);
}

// gluPerspective's matrix.
Matrix perspective(double fovy, double aspect, double zNear, double zFar) {
    const double f = 1 / std::tan(fovy * 3.14159265358979 / 360);
    Matrix p{};
    p[0] = static_cast<float>(f / aspect);
    p[5] = static_cast<float>(f);
    p[10] = static_cast<float>((zFar + zNear) / (zNear - zFar));
    p[11] = -1;
    p[14] = static_cast<float>(2 * zFar * zNear / (zNear - zFar));
    return p;
}

constexpr int kWidth = 312, kHeight = 213;
constexpr int kCubeVertices = 24;
constexpr int kTubeVertices = kRings * (kSegments + 1);
constexpr int kCubeIndices = 36;

const char* const kVertexShader = R"(#version 300 es
uniform mat4 mvp;
in vec3 position;
in vec2 texCoord;
out vec2 uv;
void main() {
    gl_Position = mvp * vec4(position, 1.0);
    uv = texCoord;
})";

const char* const kFragmentShader = R"(#version 300 es
precision highp float;
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main() {
    colour = texture(image, uv);
})";

struct State {
    Matrix projection;
    GLint mvpAt = -1;
    GLuint buffer = 0;
    GLuint tube = 0, background = 0;
    std::vector<Corner> vertices;
} state;

GLuint shader(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// The image as the program's mipmapped texture holds it: RGBA, linear, nearest mipmap; or 0
// after the line that says why it could not be read.
GLuint texture(const char* name) {
    const std::string path = std::string("Data/images/") + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        platform::report(path, std::strerror(errno));
        return 0;
    }
    std::vector<std::uint8_t> file;
    std::uint8_t chunk[1 << 16];
    for (std::size_t n = 0; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    const Decoded d = decodeBmp(file);
    if (d.outcome != Decoded::Outcome::image) {
        platform::report(path, d.why);
        return 0;
    }
    const Image& image = d.image;
    const int from = bytesPerPixel(image.layout);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::size_t i = 0; i * 4 < rgba.size(); ++i) {
        const std::uint8_t* p = &image.pixels[i * from];
        const bool bgr = image.layout != PixelLayout::rgba;
        rgba[i * 4] = bgr ? p[2] : p[0];
        rgba[i * 4 + 1] = p[1];
        rgba[i * 4 + 2] = bgr ? p[0] : p[2];
        rgba[i * 4 + 3] = image.alpha ? p[3] : 255;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

// The quads as GL splits them (the provoking vertex last): the cube's faces, then the tube's
// bands, whose corners follow the cube's in the vertex buffer.
std::vector<GLushort> indices() {
    std::vector<GLushort> out;
    const auto quad = [&out](int a, int b, int c, int d) {
        for (int i : {a, b, d, b, c, d}) out.push_back(static_cast<GLushort>(i));
    };
    for (int f = 0; f < 6; ++f) quad(f * 4, f * 4 + 1, f * 4 + 2, f * 4 + 3);
    const auto at = [](int r, int k) { return kCubeVertices + r * (kSegments + 1) + k; };
    for (int r = 0; r + 1 < kRings; ++r)
        for (int k = 0; k < kSegments; ++k)
            quad(at(r, k), at(r + 1, k), at(r + 1, k + 1), at(r, k + 1));
    return out;
}

void setStatus(int status) {
    emscripten_run_script(("window.yardstickStatus = " + std::to_string(status)).c_str());
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void yardstick_frame(int milliseconds) {
    const auto t = static_cast<float>(static_cast<double>(milliseconds) / 300.0);
    auto& v = state.vertices;
    v.clear();
    for (const Face& face : kCube)
        v.insert(v.end(), std::begin(face.corners), std::end(face.corners));
    for (int r = 0; r < kRings; ++r)
        for (int k = 0; k <= kSegments; ++k) v.push_back(tubeCorner(r, k));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Corner)), v.data(),
                 GL_STREAM_DRAW);

    Matrix cube = translate(state.projection, 0, 0, -5);
    cube = rotate(cube, 25 * t, 1, 0, 0);
    cube = rotate(cube, 45 * t, 0, 1, 0);
    cube = scale(cube, 5);
    glBindTexture(GL_TEXTURE_2D, state.background);
    glUniformMatrix4fv(state.mvpAt, 1, GL_FALSE, cube.data());
    glDrawElements(GL_TRIANGLES, kCubeIndices, GL_UNSIGNED_SHORT, nullptr);

    Matrix tube = translate(state.projection, 0, 0, -4.6f);
    tube = rotate(tube, 4 * t, 0, 0, 1);
    tube = translate(tube, 0, static_cast<float>(-kTubeLength / 2), 0);
    glBindTexture(GL_TEXTURE_2D, state.tube);
    glUniformMatrix4fv(state.mvpAt, 1, GL_FALSE, tube.data());
    glDrawElements(GL_TRIANGLES, (kRings - 1) * kSegments * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(kCubeIndices * sizeof(GLushort)));
    updateWaves(t);
}

int main() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.alpha = false;  // the page's 16-bit format: no alpha, a depth buffer, no stencil
    attributes.depth = true;
    attributes.stencil = false;
    attributes.antialias = false;
    const auto context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0 ||
        emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        platform::report("WebGL 2", "no context");
        setStatus(1);
        return 1;
    }
    state.tube = texture(kTubeImage);
    state.background = texture(kBackgroundImage);
    if (state.tube == 0 || state.background == 0) {
        setStatus(1);
        return 1;
    }

    const GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragmentShader));
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texCoord");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    state.mvpAt = glGetUniformLocation(program, "mvp");

    GLuint vertexArray = 0, indexBuffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &state.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, state.buffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Corner),
                          reinterpret_cast<const void*>(offsetof(Corner, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Corner), nullptr);
    const std::vector<GLushort> all = indices();
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(GLushort)),
                 all.data(), GL_STATIC_DRAW);

    // initScene's state, and the rings as it leaves them.
    glViewport(0, 0, kWidth, kHeight);
    state.projection = perspective(45.0, static_cast<double>(kWidth) / kHeight, 0.1, 100.0);
    glClearColor(0, 0, 0, 0);
    glClearDepthf(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    ringRadius.fill(1.0f);
    state.vertices.reserve(kCubeVertices + kTubeVertices);
    setStatus(0);
    return 0;
}
