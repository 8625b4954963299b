// GL 1.1's normal, apart from the rest of immediate mode so that a test can link its own in
// its place (tests/web/normal_as_vertex.cpp, the broken adapter the picture test must see).
#include "platform/web/gl11.h"

namespace platform::web::gl11 {

// Lighting is never enabled, so a normal changes nothing that is drawn.
void glNormal3f(GLfloat, GLfloat, GLfloat) {}

}  // namespace platform::web::gl11
