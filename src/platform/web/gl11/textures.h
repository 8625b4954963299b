// The adapter's textures: what GL 1.1 knows of each (its levels, its filter) that WebGL would
// not tell, so that an incomplete texture is left unsampled as GL leaves it; and what each was
// given, so that a WebGL context lost and given back gets the same textures again.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "platform/web/gl11/gles.h"

namespace platform::web::gl11_detail {

struct Level {
    GLsizei width = 0, height = 0;
    std::vector<GLubyte> rgba;  // as WebGL was given it, tightly packed; empty for none
};

struct Texture {
    // WebGL's name for it: the program's own, until a lost context is given back and WebGL
    // hands out new names.
    GLuint webgl = 0;
    std::map<GLint, Level> levels;
    std::map<GLenum, GLint> parameters;  // glTexParameteri's

    GLenum minFilter() const;
    // GL samples a texture only when it is complete; otherwise texturing is off and the
    // surface shows the current colour. WebGL would sample black instead.
    bool complete() const;
};

struct TextureState {
    bool enabled = false;  // GL_TEXTURE_2D
    GLuint bound = 0;
    std::map<GLuint, Texture> textures;  // by the program's name
    GLint unpackAlignment = 4;  // the program's; WebGL's stays at 4 for the adapter's own rows

    // Whether a draw now samples the bound texture.
    bool sampled() const;
    // WebGL's name for the program's `name`; a name GL never gave is passed on as it is.
    GLuint webglName(GLuint name) const;
    // The bound texture's record, made when the name was never given.
    Texture& boundTexture();
    // Every texture made again in the current WebGL context, which has none, with all it was
    // given, under new WebGL names; the bound one bound again.
    void restore();
};

}  // namespace platform::web::gl11_detail
