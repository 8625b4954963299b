// The frame rate over a saver's frame. See frame_rate_overlay.h.
#include "platform/frame_rate_overlay.h"

#include <cstdio>
#include <string_view>

#include "platform/gl.h"

namespace platform {

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// The glyphs the text needs, five columns by seven rows, the top row first.
struct Glyph {
    char c;
    const char* rows[kGlyphHeight];
};
// Covers the characters that "FPS: %.1f" yields, bar the space. Each row must hold five characters
// and each glyph seven rows, since draw() reads them by fixed counts; a new character in the text
// needs an entry here or it shows as a gap.
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
};

const Glyph* glyph(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return &g;
    }
    return nullptr;  // a space
}

// Emits corners only, counterclockwise from the lower left, so it must be called between
// glBegin(GL_QUADS) and glEnd.
void quad(int x, int y, int w, int h) {
    glVertex2i(x, y);
    glVertex2i(x + w, y);
    glVertex2i(x + w, y + h);
    glVertex2i(x, y + h);
}

}  // namespace

FrameRateOverlay::FrameRateOverlay(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

const std::string& FrameRateOverlay::count() {
    const Clock::time_point now = now_();
    // The first call only starts the clock: n later calls span n frame intervals, so counting this
    // one would make the rate too high.
    if (frames_ < 0) {
        since_ = now;
        frames_ = 0;
        return text_;
    }
    ++frames_;
    const double seconds = std::chrono::duration<double>(now - since_).count();
    // Divides by the time really passed, not by one second: 34 frames after 1.02 s give "FPS:
    // 33.3". The frame that ends one measurement starts the next, and the text stays until then.
    if (seconds >= 1.0) {
        char text[32];
        std::snprintf(text, sizeof text, "FPS: %.1f", frames_ / seconds);
        text_ = text;
        since_ = now;
        frames_ = 0;
    }
    return text_;
}

void FrameRateOverlay::draw() {
    // This counts the frame too, so a caller uses either draw() or count() for a frame, not both.
    const std::string_view text = count();
    if (text.empty()) return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    // Two pixels a dot from a picture 480 high, one in a small preview.
    const int dot = height >= 480 ? height / 240 : 1;
    const int margin = 4 * dot;

    // The saver's own texturing, lighting or line mode would otherwise change the colours and
    // shapes drawn below; these bits cover what is changed until glPopAttrib.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel of the viewport, with y going up from its bottom edge.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // A glyph's five columns and one blank. With 2-pixel dots "FPS: 33.3" advances 9 * 12 = 108
    // pixels.
    const int advance = (kGlyphWidth + 1) * dot;
    const int boxWidth = static_cast<int>(text.size()) * advance + dot + 2 * dot;
    const int boxHeight = (kGlyphHeight + 2) * dot;
    glBegin(GL_QUADS);
    // The box goes first: with the depth test off, later quads cover earlier ones.
    glColor3f(0.0f, 0.0f, 0.0f);
    quad(margin - 2 * dot, margin - 2 * dot, boxWidth + 2 * dot, boxHeight + 2 * dot);
    glColor3f(1.0f, 1.0f, 1.0f);
    int x = margin;
    for (const char c : text) {
        if (const Glyph* g = glyph(c)) {
            for (int row = 0; row < kGlyphHeight; ++row) {
                // Row 0 is the glyph's top but y goes up, so it gets the largest y: with 2-pixel
                // dots and a margin of 8, row 0 is at 20 and row 6 at 8.
                const int y = margin + (kGlyphHeight - 1 - row) * dot;
                for (int col = 0; col < kGlyphWidth; ++col) {
                    if (g->rows[row][col] == '#') quad(x + col * dot, y, dot, dot);
                }
            }
        }
        // Outside the glyph test, so that a space still takes its width.
        x += advance;
    }
    glEnd();

    // A pop acts on the selected stack: modelview is still selected here, projection has to be
    // chosen first.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

}  // namespace platform
