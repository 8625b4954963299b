// GL 1.1's matrix stacks and the transforms the program multiplies onto them.
#include "platform/web/gl11/matrices.h"

#include <cmath>
#include <cstddef>

#include "platform/web/gl11/context.h"

namespace platform::web {
namespace gl11_detail {

// Transforms are built as column-major arrays and multiplied onto the right of the top matrix of
// whichever stack the mode selects, so the transform issued last is the first to reach a vertex.
// The entry points share the current context and do nothing without one; a bad mode or a full or
// exhausted stack is recorded there through `fail`. Element (row, column) sits at column * 4 +
// row, which the product here and the literals further down both rely on.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            GLfloat sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

namespace {

constexpr std::size_t kModelviewDepth = 32;  // GL 1.1's minimums: 32 and 2
constexpr std::size_t kProjectionDepth = 2;
constexpr double kPi = 3.14159265358979323846;

// The top of the selected stack times `m`, as every GL transform does.
void multiplyCurrent(const Matrix& m) {
    if (current == nullptr) return;
    Matrix& top = current->matrices.selected().back();
    top = multiply(top, m);
}

}  // namespace
}  // namespace gl11_detail

namespace gl11 {

using gl11_detail::current;
using gl11_detail::kIdentity;
using gl11_detail::Matrix;
using gl11_detail::multiplyCurrent;

void glMatrixMode(GLenum mode) {
    if (current == nullptr) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) return current->fail(GL_INVALID_ENUM);
    current->matrices.mode = mode;
}

void glLoadIdentity() {
    if (current != nullptr) current->matrices.selected().back() = kIdentity;
}

// The copy takes the later transforms, so a pop brings back the matrix as it was. The limit counts
// the matrix each stack starts with: projection, at depth 2, takes one push, and a second fails
// with the stack unchanged.
void glPushMatrix() {
    if (current == nullptr) return;
    auto& stack = current->matrices.selected();
    const std::size_t depth = current->matrices.mode == GL_MODELVIEW
                                  ? gl11_detail::kModelviewDepth
                                  : gl11_detail::kProjectionDepth;
    if (stack.size() >= depth) return current->fail(GL_STACK_OVERFLOW);
    stack.push_back(stack.back());
}

void glPopMatrix() {
    if (current == nullptr) return;
    auto& stack = current->matrices.selected();
    // The last matrix stays, because the other calls read `back()` without checking for an empty
    // stack.
    if (stack.size() <= 1) return current->fail(GL_STACK_UNDERFLOW);
    stack.pop_back();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    multiplyCurrent({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    multiplyCurrent({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}

// A quarter turn about z gives s = 1, c = 0, k = 1 and a first column of (0, 1, 0, 0): x turns
// into y. The formula needs a unit axis, hence the division; a zero axis has no direction and
// leaves the stack as it was.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    const GLfloat length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return;
    x /= length, y /= length, z /= length;
    const GLfloat radians = angle * static_cast<GLfloat>(gl11_detail::kPi / 180.0);
    const GLfloat s = std::sin(radians), c = std::cos(radians), k = 1.0f - c;
    // clang-format off
    multiplyCurrent({x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
                     x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
                     x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                     0,                 0,                 0,                 1});
    // clang-format on
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double radians = fovy / 2 * gl11_detail::kPi / 180;
    const double deltaZ = zFar - zNear, sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    Matrix m{};
    m[0] = static_cast<GLfloat>(cotangent / aspect);
    m[5] = static_cast<GLfloat>(cotangent);
    // These two entries map the near plane to -1 and the far plane to 1 after division by w, which
    // m[11] makes -z. With zNear 1 and zFar 3 they are -2 and -3: z = -1 gives -1 / 1, and z = -3
    // gives 3 / 3.
    m[10] = static_cast<GLfloat>(-(zFar + zNear) / deltaZ);
    m[11] = -1;
    m[14] = static_cast<GLfloat>(-2 * zNear * zFar / deltaZ);
    multiplyCurrent(m);
}

}  // namespace gl11
}  // namespace platform::web
