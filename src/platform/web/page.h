// The C++ side of page.js: each call runs the page's function of the same name. The calls
// marked as waiting suspend the program until the page answers (Emscripten's ASYNCIFY), which
// lets the browser run meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace platform::web::page {

// The page takes its events' kinds (Event::Kind) and its dialogs' answers (IDOK, IDYES, IDNO)
// from here: these are the one table both sides use.
void start();
void createForm(std::int32_t id, const std::string& caption, int width, int height);
void showForm(std::int32_t id);
void maximizeForm(std::int32_t id);
void destroyForm(std::int32_t id);
bool focusForm(std::int32_t id);
// The canvas's backing store, in device pixels.
void clientSize(std::int32_t id, int& width, int& height);

// The next queued event; false when there is none. `code` is the key's position name.
struct Event {
    // `delivered`: what follows is for the next delivery.
    enum Kind { none = 0, keyDown = 1, keyUp = 2, close = 3, resize = 4, delivered = 5 };
    int kind = none;
    std::int32_t form = 0;
    int keyCode = 0;
    int modifiers = 0;
    std::string code;
};
bool nextEvent(Event& event);

// Width, height, bits per pixel and refresh rate of the screen, in device pixels.
struct Mode {
    int width = 0, height = 0, bits = 0, refresh = 0;
};
Mode desktop();
// Waiting: the page fullscreen at a backing store of `width` x `height`; false when the browser
// refuses.
bool enterFullscreen(int width, int height);
// Waiting: the page back to its window.
void leaveFullscreen();
void setCursor(bool visible);
// Waiting: the answer of a modal dialog.
int box(const std::string& caption, const std::string& text, bool yesNo, int icon);
// Waiting: until the page's next frame, which waits on while the tab is hidden or a canvas has
// lost its WebGL context.
void frame();
// Whether the form's canvas got its WebGL context back, with none of its objects, since the
// last asking.
bool contextRestored(std::int32_t id);
double now();
// Waiting: until the program's images, which the page fetches while the program starts, have
// come (or failed to: then they are missing).
void dataReady();
// Waiting forever, once the page has said the program ended with `status`.
[[noreturn]] void end(int status);

}  // namespace platform::web::page
