// The adapter's textures: what GL 1.1 knows of each (its levels, its filter) that WebGL would
// not tell, so that an incomplete texture is left unsampled as GL leaves it.
#pragma once

#include <array>
#include <map>

#include "platform/web/gl11/gles.h"

namespace platform::web::gl11_detail {

struct Texture {
    std::map<GLint, std::array<GLsizei, 2>> levels;  // level -> width, height
    GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;

    // GL samples a texture only when it is complete; otherwise texturing is off and the
    // surface shows the current colour. WebGL would sample black instead.
    bool complete() const;
};

struct TextureState {
    bool enabled = false;  // GL_TEXTURE_2D
    GLuint bound = 0;
    std::map<GLuint, Texture> textures;
    GLint unpackAlignment = 4;  // the program's; WebGL's stays at 4 for the adapter's own rows

    // Whether a draw now samples the bound texture.
    bool sampled() const;
};

}  // namespace platform::web::gl11_detail
