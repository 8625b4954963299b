// Page keys to the virtual-key codes the program's key table is indexed by.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::web {

// A page reports a key by its keyCode (which browsers give the Windows code for letters,
// digits, F-keys, Escape and the layout's punctuation) and by its `code`, the key's position
// named after a US keyboard. The keyCode serves where it is the Windows code; every other key
// is taken from its position, as the SDL layer takes it from the scancode. 0 for a key with no
// such code.
std::int16_t virtualKey(int keyCode, std::string_view code);

}  // namespace platform::web
