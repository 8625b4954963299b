// The picture: the scene's render state and its two textures, the background cube turning about
// its own centre with the viewer inside it, and the tube of 65 rings whose radius, sideways
// offset and texture offset move in travelling sine waves. Immediate mode, recomputed in full
// every frame.
#include "scene/scene.h"

#include <memory>
#include <string>

#include "platform/gl.h"
#include "platform/toolkit.h"
#include "scene/geometry.h"
#include "texture/texture.h"

namespace mVermicor {

namespace {

std::unique_ptr<cTexture> tubeTexture;
std::unique_ptr<cTexture> backgroundTexture;

void emit(const Corner& c) {
    glTexCoord2f(c.s, c.t);
    glVertex3f(c.x, c.y, c.z);
}

void drawTube() {
    glBegin(GL_QUADS);
    for (int i = 0; i < kRings - 1; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            emit(tubeCorner(i, j));
            emit(tubeCorner(i + 1, j));
            emit(tubeCorner(i + 1, j + 1));
            emit(tubeCorner(i, j + 1));
        }
    }
    glEnd();
}

void drawCube() {
    glBegin(GL_QUADS);
    for (const Face& face : kCube) {
        glNormal3f(face.nx, face.ny, face.nz);
        for (const Corner& c : face.corners) emit(c);
    }
    glEnd();
}

}  // namespace

std::string imagePath(const char* name) {
    // The program's folder + "\Data\" + "images\<name>", with the platform's separator.
    const char sep = platform::kPathSeparator;
    return platform::toolkit().appPath() + sep + "Data" + sep + "images" + sep + name;
}

void resetScene() {
    resetWaves();
    tubeTexture.reset();
    backgroundTexture.reset();
}

void initScene() {
    // Both objects are replaced before either loads: texture names belong to a context, and a
    // fresh context may hand out the very names the old objects still hold.
    tubeTexture = std::make_unique<cTexture>();
    backgroundTexture = std::make_unique<cTexture>();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    tubeTexture->loadTexture(imagePath(kTubeImage), cTexture::kBmp, 0, 0);
    backgroundTexture->loadTexture(imagePath(kBackgroundImage), cTexture::kBmp, 0, 0);
    // Deliberate: the sideways offsets are kept, so the first frame after a toggle shows the
    // old sway on straight rings. Pinned by
    // Scene.ASecondSetUpResetsRadiusAndShiftButKeepsTheSidewaysOffsets.
    for (int i = 0; i < kRings; ++i) {
        ringTexShift[i] = 0.0f;
        ringRadius[i] = 1.0f;
    }
}

void drawScene() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    const auto t = static_cast<float>(static_cast<double>(elapsedTime) / 300.0);

    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -5.0f);
    glRotatef(25.0f * t, 1.0f, 0.0f, 0.0f);
    glRotatef(45.0f * t, 0.0f, 1.0f, 0.0f);
    glScalef(5.0f, 5.0f, 5.0f);
    if (backgroundTexture) backgroundTexture->useTexture();
    drawCube();
    glPopMatrix();

    if (tubeTexture) tubeTexture->useTexture();
    glTranslatef(0.0f, 0.0f, -4.6f);
    glRotatef(4.0f * t, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, static_cast<float>(-kTubeLength / 2), 0.0f);
    drawTube();

    updateWaves(t);
}

}  // namespace mVermicor
