// The adapter's matrices: GL's column-major 4 x 4 and the two stacks GL 1.1 keeps.
#pragma once

#include <array>
#include <vector>

#include "platform/web/gl11/gles.h"

namespace platform::web::gl11_detail {

using Matrix = std::array<GLfloat, 16>;  // column-major, as GL keeps it

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix multiply(const Matrix& a, const Matrix& b);

struct MatrixStacks {
    GLenum mode = GL_MODELVIEW;
    std::vector<Matrix> modelview{kIdentity}, projection{kIdentity};

    std::vector<Matrix>& selected() { return mode == GL_MODELVIEW ? modelview : projection; }
    Matrix modelviewProjection() const { return multiply(projection.back(), modelview.back()); }
};

}  // namespace platform::web::gl11_detail
