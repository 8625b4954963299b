// The part of GL 1.1 and GLU the program draws with, implemented on WebGL 2: immediate-mode
// quads, the two matrix stacks, the polygon mode, textures in the program's formats (3 or 4
// components, BGR and BGRA rows at any unpack alignment) and GLU's mipmaps. gl11/ holds it, a
// file for each concern: state.cpp (contexts, errors, queries), matrices.cpp, immediate.cpp
// (glBegin/glEnd to buffers, the near plane, the polygon mode), textures.cpp, shaders.cpp.
// WebGL has no fixed-function pipeline, and Emscripten's emulation of one garbles a normal
// given once per face, ignores the polygon mode and refuses these formats, so the page carries
// its own.
//
// The declarations live in a namespace so that this folder can include WebGL's own header
// beside them; platform/gl.h brings them into the program's scope. With no context current,
// every call does nothing (as a GL without a context does) and glGetString returns null.
#pragma once

#include <cstdint>

#ifndef GL_ES_VERSION_2_0  // WebGL's header, where included, has these types and values
typedef unsigned int GLenum;
typedef unsigned int GLuint;
typedef unsigned int GLbitfield;
typedef int GLint;
typedef int GLsizei;
typedef float GLfloat;
typedef unsigned char GLboolean;
typedef unsigned char GLubyte;
typedef void GLvoid;

#define GL_NO_ERROR 0
#define GL_INVALID_ENUM 0x0500
#define GL_INVALID_VALUE 0x0501
#define GL_INVALID_OPERATION 0x0502
#define GL_OUT_OF_MEMORY 0x0505
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_TRIANGLES 0x0004
#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_FRONT_AND_BACK 0x0408
#define GL_LESS 0x0201
#define GL_LEQUAL 0x0203
#define GL_DEPTH_TEST 0x0B71
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_MAX_TEXTURE_SIZE 0x0D33
#define GL_VIEWPORT 0x0BA2
#define GL_TEXTURE_2D 0x0DE1
#define GL_NICEST 0x1102
#define GL_UNSIGNED_BYTE 0x1401
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_VENDOR 0x1F00
#define GL_RENDERER 0x1F01
#define GL_VERSION 0x1F02
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_NEAREST_MIPMAP_NEAREST 0x2700
#define GL_LINEAR_MIPMAP_NEAREST 0x2701
#define GL_NEAREST_MIPMAP_LINEAR 0x2702
#define GL_LINEAR_MIPMAP_LINEAR 0x2703
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_REPEAT 0x2901
#endif

typedef double GLdouble;
typedef double GLclampd;
typedef float GLclampf;

// What GL 1.1 has and WebGL 2 does not.
#define GL_QUADS 0x0007
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_SMOOTH 0x1D01
#define GL_FLAT 0x1D00
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_PERSPECTIVE_CORRECTION_HINT 0x0C50
#define GL_STACK_OVERFLOW 0x0503
#define GL_STACK_UNDERFLOW 0x0504
#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#define GLU_INVALID_ENUM 100900
#define GLU_INVALID_VALUE 100901
#define GLU_OUT_OF_MEMORY 100902
#define GLU_INVALID_OPERATION 100904

namespace platform::web::gl11 {

void glBegin(GLenum mode);
void glEnd();
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glTexCoord2f(GLfloat s, GLfloat t);
void glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz);

void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glPushMatrix();
void glPopMatrix();
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glClear(GLbitfield mask);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearDepth(GLclampd depth);
void glDepthFunc(GLenum func);
void glEnable(GLenum cap);
void glDisable(GLenum cap);
void glHint(GLenum target, GLenum mode);
void glShadeModel(GLenum mode);
void glPolygonMode(GLenum face, GLenum mode);

void glGenTextures(GLsizei n, GLuint* textures);
void glDeleteTextures(GLsizei n, const GLuint* textures);
void glBindTexture(GLenum target, GLuint texture);
void glTexParameteri(GLenum target, GLenum pname, GLint param);
void glPixelStorei(GLenum pname, GLint param);
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels);
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                        GLenum type, const void* data);

GLenum glGetError();
void glGetIntegerv(GLenum pname, GLint* params);
const GLubyte* glGetString(GLenum name);

}  // namespace platform::web::gl11

namespace platform::web {
// For the web layer's contexts: which WebGL context (0 for none) the GL calls now draw into,
// and that a context is gone with its textures.
void glMakeCurrent(std::intptr_t context);
void glForget(std::intptr_t context);
// WebGL lost `context` and gave it back, current now, with none of its objects: its program and
// textures are made again, with the state the program set; the program's texture names stay
// its own. The context is the current one afterwards.
void glRestore(std::intptr_t context);
}  // namespace platform::web
