// The C++ side of page.js. See page.h.
#include "platform/web/page.h"

#include <emscripten.h>

#include "platform/toolkit.h"

// clang-format off
EM_JS(void, vermicor_start, (int keyDown, int keyUp, int close, int resize, int delivered,
                             int ok, int yes, int no), {
    vermicorPage.start({keyDown: keyDown, keyUp: keyUp, close: close, resize: resize,
                        delivered: delivered},
                       {ok: ok, yes: yes, no: no});
});
// UTF8ToString copies the caption into a JavaScript string, so the C string needs to live only for
// the call.
EM_JS(void, vermicor_create_form, (int id, const char* caption, int w, int h), {
    vermicorPage.createForm(id, UTF8ToString(caption), w, h);
});
EM_JS(void, vermicor_show_form, (int id), { vermicorPage.showForm(id); });
EM_JS(void, vermicor_maximize_form, (int id), { vermicorPage.maximizeForm(id); });
EM_JS(void, vermicor_destroy_form, (int id), { vermicorPage.destroyForm(id); });
EM_JS(int, vermicor_focus_form, (int id), { return vermicorPage.focusForm(id) ? 1 : 0; });
// `size` must point to two ints. HEAP32 is indexed in 4-byte units, so the byte address is shifted
// right by 2.
EM_JS(void, vermicor_client_size, (int id, int* size), {
    var s = vermicorPage.clientSize(id);
    HEAP32[size >> 2] = s[0];
    HEAP32[(size >> 2) + 1] = s[1];
});
// Takes the oldest event off the page's queue. The first four entries are the kind, form, keyCode
// and modifiers, in the order nextEvent unpacks them, and the fifth is the key's name. An empty
// queue returns 0 and writes nothing.
EM_JS(int, vermicor_next_event, (int* fields, char* code, int codeSize), {
    var e = vermicorPage.events.shift();
    if (!e) return 0;
    for (var i = 0; i < 4; ++i) HEAP32[(fields >> 2) + i] = e[i];
    stringToUTF8(e[4], code, codeSize);
    return 1;
});
EM_JS(void, vermicor_desktop, (int* mode), {
    var m = vermicorPage.desktop();
    for (var i = 0; i < 4; ++i) HEAP32[(mode >> 2) + i] = m[i];
});
// The await is in parentheses so that the page's answer is tested and not the promise, which would
// always count as true.
EM_ASYNC_JS(int, vermicor_enter_fullscreen, (int w, int h), {
    return (await vermicorPage.enterFullscreen(w, h)) ? 1 : 0;
});
EM_ASYNC_JS(void, vermicor_leave_fullscreen, (), { await vermicorPage.leaveFullscreen(); });
EM_JS(void, vermicor_set_cursor, (int visible), { vermicorPage.setCursor(visible !== 0); });
// The answer comes back unchanged, as one of the dialog values handed over by start().
EM_ASYNC_JS(int, vermicor_box, (const char* caption, const char* text, int yesNo, int icon), {
    return await vermicorPage.box(UTF8ToString(caption), UTF8ToString(text), yesNo !== 0, icon);
});
EM_ASYNC_JS(void, vermicor_frame, (), { await vermicorPage.frame(); });
EM_ASYNC_JS(void, vermicor_data_ready, (), { await vermicorPage.dataReady(); });
EM_JS(int, vermicor_context_restored, (int id), {
    return vermicorPage.contextRestored(id) ? 1 : 0;
});
// The promise never resolves, so the program stays suspended here once the page has been told the
// status.
EM_ASYNC_JS(void, vermicor_end, (int status), {
    vermicorPage.end(status);
    await new Promise(function() {});
});
// clang-format on

namespace platform::web::page {

void start() {
    // All of these are plain ints, so a swapped pair would still compile; the order must follow
    // vermicor_start's parameters.
    vermicor_start(Event::keyDown, Event::keyUp, Event::close, Event::resize, Event::delivered,
                   IDOK, IDYES, IDNO);
}
void createForm(std::int32_t id, const std::string& caption, int width, int height) {
    vermicor_create_form(id, caption.c_str(), width, height);
}
void showForm(std::int32_t id) {
    vermicor_show_form(id);
}
void maximizeForm(std::int32_t id) {
    vermicor_maximize_form(id);
}
void destroyForm(std::int32_t id) {
    vermicor_destroy_form(id);
}
bool focusForm(std::int32_t id) {
    return vermicor_focus_form(id) != 0;
}
void clientSize(std::int32_t id, int& width, int& height) {
    int size[2] = {0, 0};
    vermicor_client_size(id, size);
    width = size[0];
    height = size[1];
}

bool nextEvent(Event& event) {
    int fields[4] = {0, 0, 0, 0};
    // Room for 31 bytes and the terminator; stringToUTF8 cuts a longer name to fit. The longest
    // names in the key table have 14 characters.
    char code[32] = {};
    // Returns before anything is assigned, so the caller's event keeps its old contents when the
    // queue is empty.
    if (vermicor_next_event(fields, code, sizeof code) == 0) return false;
    event.kind = fields[0];
    event.form = fields[1];
    event.keyCode = fields[2];
    event.modifiers = fields[3];
    event.code = code;
    return true;
}

Mode desktop() {
    int m[4] = {0, 0, 0, 0};
    vermicor_desktop(m);
    // Filled by position, so the page's array must keep Mode's order: width, height, bits,
    // refresh.
    return {m[0], m[1], m[2], m[3]};
}
bool enterFullscreen(int width, int height) {
    return vermicor_enter_fullscreen(width, height) != 0;
}
void leaveFullscreen() {
    vermicor_leave_fullscreen();
}
void setCursor(bool visible) {
    vermicor_set_cursor(visible ? 1 : 0);
}
int box(const std::string& caption, const std::string& text, bool yesNo, int icon) {
    return vermicor_box(caption.c_str(), text.c_str(), yesNo ? 1 : 0, icon);
}
void frame() {
    vermicor_frame();
}
bool contextRestored(std::int32_t id) {
    return vermicor_context_restored(id) != 0;
}
void dataReady() {
    vermicor_data_ready();
}
double now() {
    return emscripten_get_now();
}
void end(int status) {
    // The loop keeps the promise of [[noreturn]] to the compiler, which cannot tell that the call
    // stays suspended.
    for (;;) vermicor_end(status);
}

}  // namespace platform::web::page
