// What the headless layer's user and tests say in place of a keyboard, a mouse and a person
// answering boxes: the event script (VERMICOR_HEADLESS_EVENTS) and the boxes' answers
// (VERMICOR_HEADLESS_ANSWERS), read once when the layer starts.
//
// The event script is a list of steps separated by spaces, one for each event delivery
// (doEvents) in order; once it has run out, a delivery delivers nothing. A step is "." (nothing)
// or events separated by commas:
//   W, F1, Escape, ...  a key pressed: down in this delivery, up at the next (the program reads
//                       its key table between the two); the names are keyName's
//   640x480             the front window resized to that client size, in pixels
//   close               the user's close request to the front window
// and "STEP*N" is that step N times: "W .*10 T .*10 Escape".
//
// The answers are a list of yes, no or ok separated by spaces or commas, taken one by each box
// in order (yes and no on a Yes/No box; an OK box answers OK whatever is written); once they
// have run out, a box answers as its escape button does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::headless {

struct Event {
    enum class Kind { key, resize, close };
    Kind kind = Kind::key;
    std::int16_t key = 0;  // a code of platform/keys.h
    int width = 0, height = 0;
};

using Step = std::vector<Event>;  // the events of one delivery

// The virtual-key code of a key's name (case-insensitive): a letter or a digit, F1..F24,
// Escape, Return, Space, Tab, Backspace, Left, Up, Right, Down, Shift, Ctrl, Alt; 0 for none.
std::int16_t keyName(std::string_view name);

// The script's steps; nothing, with the reason in `why`, for a script that says something
// else.
std::optional<std::vector<Step>> parseEvents(std::string_view text, std::string& why);

// The answers as button ids (IDYES, IDNO, IDOK); nothing, with the reason, for another word.
std::optional<std::vector<std::int32_t>> parseAnswers(std::string_view text, std::string& why);

}  // namespace platform::headless
