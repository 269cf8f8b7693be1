/*
 * Streams a rich-text file into a control, fills in the pilot's rank and name, and keeps the
 * wrapping rectangle in step with the window size. The pilot's data comes through one function
 * pointer shared by all views. Messages reach the virtual onMessage first, through the callback
 * given to the control in create, so a derived view can take them before the base does.
 */
#include "shell/BriefingTextView.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/cursor.h"

namespace ui = plat::ui;

namespace {

// A short count alone is just the end of the file; ferror tells a real failure apart. EIO stands
// in when errno is 0, so a failure is never returned as success.
int readBlock(void* cookie, char* buffer, int capacity, int& got) {
    FILE* f = static_cast<FILE*>(cookie);
    got = int(std::fread(buffer, 1, size_t(capacity), f));
    if (got < capacity && std::ferror(f)) return errno ? errno : EIO;
    return 0;
}

// Constant initialisation means a source registered during another file's static initialisation is
// not overwritten later.
constinit std::atomic<BriefingTextView::PilotSource> pilotSource{nullptr};

}  // namespace

void BriefingTextView::setPilotSource(PilotSource source) { pilotSource.store(source, std::memory_order_release); }

// The control's callback holds this, so its window must go first. A message arriving now reaches
// the base onMessage, since the derived part is already gone.
BriefingTextView::~BriefingTextView() { destroyWindow(); }

bool BriefingTextView::create(ui::Handle parent, const ui::Rect& rect, int controlId) {
    _id = controlId;
    _control.create(parent, rect, controlId, ui::WS_VISIBLE | ui::WS_CLIPCHILDREN | ui::ES_MULTILINE | ui::ES_READONLY,
                    [this](uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
                        return onMessage(msg, wParam, lParam, result);
                    });
    _control.setBackground(kBackground);
    if (_control.window()) {
        const ui::Rect c = ui::getClientRect(_control.window());
        applyFormatRect(c.width(), c.height());
    }
    return true;
}

void BriefingTextView::destroyWindow() { _control.destroy(); }

void BriefingTextView::resize(int width, int height) {
    if (!window()) return;
    const ui::Rect r = ui::getWindowRect(window());
    // SWP_NOMOVE makes the call ignore the position arguments.
    ui::setPos(window(), nullptr, r.left, r.top, width, height, ui::SWP_NOZORDER | ui::SWP_NOMOVE);
    applyFormatRect(width, height);
    _control.paint();
}

// A width of 300 wraps the text between 10 and 290.
void BriefingTextView::applyFormatRect(int width, int height) { _control.setFormatRect({10, 0, width - 10, height}); }

bool BriefingTextView::onMessage(uint32_t msg, uintptr_t, intptr_t lParam, intptr_t& result) {
    result = 0;
    switch (msg) {
    case ui::WM_SETFOCUS:
        _control.hideSelection(true);
        return true;
    case ui::WM_SIZE:
        applyFormatRect(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
        _control.paint();
        return true;
    case ui::WM_MOUSEMOVE:
        ui::setCursor(nullptr);  // the arrow
        return false;
    default: return false;
    }
}

std::string BriefingTextView::stripRtf(const std::string& rtf) {
    plat::rtf::Document doc;
    plat::rtf::parse(rtf, doc);
    return doc.text;
}

bool BriefingTextView::load(const std::string& path) {
    FILE* f = plat::fs::open(path, "rb");
    if (!f) return false;
    std::string why;
    const int rc = _control.streamIn(readBlock, f, &why);
    // Closed before the result is checked, so success and failure both release the file.
    std::fclose(f);
    if (rc != 0) {
        // A file that breaks off while it is read leaves the view empty; the caller sees false.
        plat::log::warning("briefing text: \"%s\": %s (%d)", path.c_str(), why.c_str(), rc);
        return false;
    }
    std::string rank, name;
    if (PilotSource source = pilotSource.load(std::memory_order_acquire)) source(rank, name);
    const int at = _control.find(kHeaderMark);
    if (at >= 0) {
        // The selection end is exclusive: a mark found at 20 covers 20 to 28. Without a pilot
        // source the mark turns into two spaces.
        _control.setSelection(at, at + int(std::char_traits<char>::length(kHeaderMark)));
        _control.replaceSelection(" " + rank + " " + name);
    }
    _control.hideSelection(true);
    if (window()) {
        const ui::Rect c = ui::getClientRect(window());
        applyFormatRect(c.width(), c.height());
        // Posted, not sent, so the text is laid out and painted again once messages are next
        // handled. Width sits in the low word and height in the high one: 300 by 200 is
        // 0x00C8012C.
        ui::post(window(), ui::WM_SIZE, 0, intptr_t(uint32_t(c.width()) & 0xFFFF) | intptr_t(uint32_t(c.height()) & 0xFFFF) << 16);
    }
    return true;
}
