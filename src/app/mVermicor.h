// The main module as one include: its procedures and the module-level values they share. Each
// folder declares what it defines: app/ (start-up and frame loop, the window and its key
// table), display/ (GL window, display modes, cursor) and scene/.
#pragma once

#include "app/form1.h"
#include "app/main_loop.h"
#include "display/display_mode.h"
#include "display/gl_window.h"
#include "scene/scene.h"

namespace mVermicor {

// Every module-level value as at process start, for tests that run many programs in one
// process.
inline void resetModuleState() {
    resetMainLoop();
    resetKeys();
    resetGlWindow();
    resetDisplayMode();
    resetScene();
}

}  // namespace mVermicor
