// The two programs the adapter draws with: the bound texture modulated by the current colour
// (white: the program sets no colour), as GL's default texture environment does, and plain
// white where no texture is sampled. Two programs, not one that a uniform switches: with the
// choice in the fragment shader, SwiftShader (the software WebGL of headless Chromium) drew
// the page's frames about 6 % slower than with a shader that only samples. Their vertex
// shader takes a vertex to clip space by `transform`: the model view and projection for the
// vertices as given, the identity for those the adapter clipped itself. A shader or program that
// does not build is said in one line, with WebGL's log, and nothing is drawn with it: the page
// shows why it stays empty instead of drawing with a broken program.
#include "platform/web/gl11/shaders.h"

#include <cstddef>
#include <initializer_list>
#include <string>

#include "platform/report.h"

namespace platform::web::gl11_detail {
namespace {

const char* const kVertexShader = R"(#version 300 es
in vec4 position;
in vec2 texCoord;
uniform mat4 transform;
out vec2 uv;
void main() {
    gl_Position = transform * position;
    uv = texCoord;
})";

const char* const kSamplingShader = R"(#version 300 es
precision highp float;
in vec2 uv;
uniform sampler2D image;
out vec4 colour;
void main() {
    colour = texture(image, uv);
})";

const char* const kWhiteShader = R"(#version 300 es
precision highp float;
out vec4 colour;
void main() {
    colour = vec4(1.0);
})";

// A shader's or program's log on one line: WebGL's has a line per fault.
template <typename GetIv, typename GetLog>
std::string logOf(GLuint object, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    GLsizei written = 0;
    if (length > 0) getLog(object, length, &written, log.data());
    log.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    std::string line;
    for (char ch : log) {
        if (ch == '\n' || ch == '\r') {
            if (!line.empty() && line.back() != ' ') line += "; ";
        } else if (ch != '\0') {
            line += ch;
        }
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == ';')) line.pop_back();
    return line.empty() ? "no log" : line;
}

// The shader compiled, or 0 after the line that says why.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = ::glCreateShader(kind);
    ::glShaderSource(shader, 1, &source, nullptr);
    ::glCompileShader(shader);
    GLint compiled = GL_FALSE;
    ::glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    report("WebGL",
           std::string(kind == GL_VERTEX_SHADER ? "the vertex" : "the fragment") +
               " shader does not compile: " + logOf(shader, ::glGetShaderiv, ::glGetShaderInfoLog));
    ::glDeleteShader(shader);
    return 0;
}

// The program linked from the two shaders, or 0 after the line that says why.
GLuint link(GLuint vs, GLuint fs) {
    const GLuint program = ::glCreateProgram();
    ::glAttachShader(program, vs);
    ::glAttachShader(program, fs);
    ::glBindAttribLocation(program, 0, "position");
    ::glBindAttribLocation(program, 1, "texCoord");
    ::glLinkProgram(program);
    GLint linked = GL_FALSE;
    ::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    report("WebGL",
           "the shaders do not link: " + logOf(program, ::glGetProgramiv, ::glGetProgramInfoLog));
    ::glDeleteProgram(program);
    return 0;
}

// A vertex array reading a buffer of its own: the position's `positionFloats`, then s and t.
Stream stream(GLint positionFloats, GLsizei stride, bool indexed) {
    Stream s;
    ::glGenVertexArrays(1, &s.vertexArray);
    ::glBindVertexArray(s.vertexArray);
    ::glGenBuffers(1, &s.buffer);
    ::glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    ::glEnableVertexAttribArray(0);
    ::glEnableVertexAttribArray(1);
    ::glVertexAttribPointer(0, positionFloats, GL_FLOAT, GL_FALSE, stride, nullptr);
    ::glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(positionFloats * sizeof(GLfloat)));
    if (indexed) {
        ::glGenBuffers(1, &s.indices);
        ::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.indices);  // the vertex array keeps it
    }
    return s;
}

}  // namespace

Programs buildPrograms() {
    Programs p;
    // Each step only after the last succeeded: one line says what failed first.
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint sampling = vs != 0 ? compile(GL_FRAGMENT_SHADER, kSamplingShader) : 0;
    const GLuint white = sampling != 0 ? compile(GL_FRAGMENT_SHADER, kWhiteShader) : 0;
    if (white != 0) p.sampling.program = link(vs, sampling);
    if (p.sampling.program != 0) p.white.program = link(vs, white);
    for (const GLuint shader : {vs, sampling, white}) {
        ::glDeleteShader(shader);  // 0 is ignored; a linked program keeps its shaders
    }
    if (!p.built()) {
        ::glDeleteProgram(p.sampling.program);
        return Programs{};
    }
    for (Shading* s : {&p.sampling, &p.white}) {
        s->transformAt = ::glGetUniformLocation(s->program, "transform");
    }
    // A given vertex's position has three floats; WebGL makes its w 1.
    p.given = stream(3, sizeof(GivenVertex), true);
    p.clipped = stream(4, sizeof(ClipVertex), false);
    ::glBindVertexArray(0);
    ::glUseProgram(p.sampling.program);
    ::glUniform1i(::glGetUniformLocation(p.sampling.program, "image"), 0);
    p.inUse = p.sampling.program;
    return p;
}

}  // namespace platform::web::gl11_detail
