// Form1: forwards its events to the module, and owns the key table they write.
#include "app/form1.h"

#include "display/gl_window.h"

namespace mVermicor {

std::array<bool, 256> keys{};

void resetKeys() {
    keys.fill(false);
}

namespace {
void setKey(std::int16_t keyCode, bool down) {
    // The unsigned comparison refuses negative codes too.
    const auto index = static_cast<std::uint32_t>(static_cast<std::int32_t>(keyCode));
    if (index < 256) keys[index] = down;
}
}  // namespace

platform::FormDesign form1Design() {
    constexpr int twipsPerPixel = 15;
    return {.caption = "Dovrel's Vermicor OpenGL",
            .clientWidth = 4680 / twipsPerPixel,
            .clientHeight = 3195 / twipsPerPixel,
            .minButton = false,
            .maxButton = false};
}

Form1::Form1() : Form(form1Design()) {}

void Form1::KeyDown(std::int16_t keyCode, std::int16_t) {
    setKey(keyCode, true);
}
void Form1::KeyUp(std::int16_t keyCode, std::int16_t) {
    setKey(keyCode, false);
}

void Form1::Resize() {
    const std::int32_t width = toPixels(ScaleWidth());
    const std::int32_t height = toPixels(ScaleHeight());
    resizeScene(width, height);
}

void Form1::Unload(std::int16_t& cancel) {
    destroyGlWindow();
    cancel = 0;
}

}  // namespace mVermicor
