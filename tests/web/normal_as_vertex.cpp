// The broken adapter the picture test must tell apart (test_fidelity.py): in place of the web
// layer's gl11/normal.cpp, the normal given once per face taken as one more vertex, as
// Emscripten's own GL emulation takes it.
#include "platform/web/gl11.h"

namespace platform::web::gl11 {

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    glVertex3f(x, y, z);
}

}  // namespace platform::web::gl11
