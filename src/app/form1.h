// The program's one window and the key table its key events write.
#pragma once

#include <array>
#include <cstdint>

#include "platform/toolkit.h"

namespace mVermicor {

class Form1 : public platform::Form {
public:
    Form1();
    void KeyDown(std::int16_t keyCode, std::int16_t shift) override;
    void KeyUp(std::int16_t keyCode, std::int16_t shift) override;
    void Resize() override;
    void Unload(std::int16_t& cancel) override;
};

// Design properties shared by every instance: 4680 x 3195 twips of client area, 15 twips a
// pixel at 96 dpi.
platform::FormDesign form1Design();

// True while the key with that virtual-key code is down; shared by every instance of Form1.
extern std::array<bool, 256> keys;

// The key table as at process start (tests run many programs in one process).
void resetKeys();

}  // namespace mVermicor
