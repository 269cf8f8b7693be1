#pragma once
// Mouse cursors: ".cur" files through our own bounded reader (the first image of the file,
// 1, 4, 8, 24 or 32 bits per pixel with its AND mask), the cursor in use and the show count.
// The host shows the cursor where it can; the state is kept either way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/ui.h"

namespace plat::ui {

struct Cursor {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;  // rows top first; transparent pixels have alpha 0
};
using CursorPtr = std::shared_ptr<const Cursor>;

constexpr int kMaxCursorSide = 256;

// Null with the reason in why for anything that is not a cursor file we can read.
CursorPtr decodeCursor(const uint8_t* data, size_t size, std::string* why = nullptr);
// Through the path resolver; files over 1 MB are refused.
CursorPtr loadCursorFile(const std::string& path, std::string* why = nullptr);

// The system's own cursors by their ids: the arrow (null) and the I-beam over text.
constexpr int IDC_ARROW = 32512, IDC_IBEAM = 32513;
CursorPtr systemCursor(int id);

// The cursor shown over the program's windows (null: the system arrow).
void setCursor(CursorPtr cursor);
CursorPtr currentCursor();
// Shows or hides: a count, shown while it is 0 or more. Answers the new count.
int showCursor(bool show);
bool cursorShown();

// The wait cursor over the program's windows while a long step runs (the shell's screen switch,
// a mission loading): on or off, not counted. The host shows it where it can.
void setWaitCursor(bool on);
bool waitCursor();

// The host that can show cursors hands in how (the desktop host); called with the cursor and
// whether it shows whenever either changes.
using CursorPresenter = void (*)(const Cursor* cursor, bool shown);
void setCursorPresenter(CursorPresenter presenter);

// Confines the mouse to a rectangle of the screen (null lifts it): kept, and honoured by the
// hosts that can (ClipCursor).
void clipCursor(const Rect* rect);
// The confinement; false when there is none.
bool cursorClip(Rect& out);

}  // namespace plat::ui
