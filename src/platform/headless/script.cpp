/*
 * Turns the event script and the answer list from text into steps and button ids. Both parsers cut
 * the text into words and compare them in lower case; the first bad word ends the parse with no
 * result and a reason that quotes it. An event word is cut twice, at white space into steps and at
 * commas into events, and each event is tried as a close, then a size, then a key name. Nothing is
 * kept between calls.
 */
#include "platform/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/keys.h"
#include "platform/toolkit.h"

namespace platform::headless {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The words of `text` between any of `separators`.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    // The words are views into `text`, so they are valid only as long as its characters are.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        // The last word has no separator after it, so npos is cut down to the text's length. Empty
        // words are dropped: "W,,T" gives W and T.
        const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A whole positive decimal number, at most `limit`.
std::optional<int> number(std::string_view text, int limit) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12a" is caught by the end
    // test; an empty or overflowing text is caught by the error, and "0" or "-5" by the range.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > limit) {
        return std::nullopt;
    }
    return value;
}

constexpr int kLargestSide = 16384;      // a client size beyond it is no window's
constexpr int kLargestRepeat = 1000000;  // a step repeated more often is a typing error

std::optional<Event> parseEvent(std::string_view word, std::string& why) {
    if (lower(word) == "close") return Event{Event::Kind::close};
    // The leading digit tells a size from a key: "x" alone goes on to keyName.
    if (const std::size_t x = word.find('x');
        x != std::string_view::npos && x > 0 && std::isdigit(static_cast<unsigned char>(word[0]))) {
        const auto w = number(word.substr(0, x), kLargestSide);
        const auto h = number(word.substr(x + 1), kLargestSide);
        if (!w || !h) {
            why = "\"" + std::string(word) + "\" is no client size (1x1 to 16384x16384)";
            return std::nullopt;
        }
        return Event{Event::Kind::resize, 0, *w, *h};
    }
    // 0 can stand for failure because keyName gives no key that code.
    const std::int16_t vk = keyName(word);
    if (vk == 0) {
        why = "\"" + std::string(word) + "\" is no key, size or close";
        return std::nullopt;
    }
    return Event{Event::Kind::key, vk};
}

}  // namespace

std::int16_t keyName(std::string_view name) {
    const std::string key = lower(name);
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
        // Letter codes are those of the capitals, so "w" gives 'W'; a digit passes through toupper
        // unchanged.
        return static_cast<std::int16_t>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    // A lone "f" was taken as a letter above. No name in the table below starts with f, so a bad
    // number ends the search here.
    if (key.size() >= 2 && key[0] == 'f') {
        if (const auto n = number(std::string_view(key).substr(1), 24)) {
            // The codes run on without a gap from F1 to F24: F5 is 112 + 5 - 1 = 116.
            return static_cast<std::int16_t>(VK_F1 + *n - 1);
        }
        return 0;
    }
    static const struct {
        const char* name;
        std::int16_t vk;
    } kNamed[] = {{"escape", VK_ESCAPE}, {"return", VK_RETURN},  {"space", VK_SPACE},
                  {"tab", VK_TAB},       {"backspace", VK_BACK}, {"left", VK_LEFT},
                  {"up", VK_UP},         {"right", VK_RIGHT},    {"down", VK_DOWN},
                  {"shift", VK_SHIFT},   {"ctrl", VK_CONTROL},   {"alt", VK_MENU}};
    for (const auto& named : kNamed) {
        if (key == named.name) return named.vk;
    }
    return 0;
}

std::optional<std::vector<Step>> parseEvents(std::string_view text, std::string& why) {
    std::vector<Step> steps;
    for (std::string_view word : split(text, " \t\n")) {
        int times = 1;
        // The count applies to the whole step: "W,T*2" is two steps of two events each. Only the
        // last star is read, so "W*2*3" leaves "W*2", which is refused as an event.
        if (const std::size_t star = word.rfind('*'); star != std::string_view::npos) {
            const auto n = number(word.substr(star + 1), kLargestRepeat);
            if (!n) {
                why = "\"" + std::string(word) + "\" repeats no step 1 to 1000000 times";
                return std::nullopt;
            }
            times = *n;
            word = word.substr(0, star);
        }
        Step step;
        // "." must stand alone, and leaves the step empty on purpose; a word with no events in it,
        // such as ",", is refused instead.
        if (word != ".") {
            const auto events = split(word, ",");
            if (events.empty()) {
                why = "\"" + std::string(word) + "\" is no step";
                return std::nullopt;
            }
            for (std::string_view e : events) {
                const auto event = parseEvent(e, why);
                // parseEvent has already put the reason in `why`.
                if (!event) return std::nullopt;
                step.push_back(*event);
            }
        }
        // Repeats are stored as copies, one element for each delivery: "W .*10 T" becomes 12
        // steps.
        steps.insert(steps.end(), static_cast<std::size_t>(times), step);
    }
    return steps;
}

std::optional<std::vector<std::int32_t>> parseAnswers(std::string_view text, std::string& why) {
    std::vector<std::int32_t> answers;
    // Commas separate here just as spaces do, so "yes,no ok" is three answers. A text with no
    // words gives an empty list, which is still a success.
    for (std::string_view word : split(text, " ,\t\n")) {
        const std::string answer = lower(word);
        if (answer == "yes") {
            answers.push_back(IDYES);
        } else if (answer == "no") {
            answers.push_back(IDNO);
        } else if (answer == "ok") {
            answers.push_back(IDOK);
        } else {
            why = "\"" + std::string(word) + "\" is no answer (yes, no or ok)";
            return std::nullopt;
        }
    }
    return answers;
}

}  // namespace platform::headless
