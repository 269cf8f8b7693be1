#pragma once
// The briefing text view: the read-only rich-text control with the shell's settings (light grey
// background, text wrapped to the window inside a margin of 10 left and right, the arrow
// cursor) that shows briefings, object descriptions and objectives, with the current pilot's
// rank and name in place of the first "<header>" mark.
#include <string>

#include "platform/rtf/RichTextView.h"
#include "platform/video/ui.h"

class BriefingTextView {
public:
    static constexpr plat::gfx2d::Colour kBackground = 0xEDEDED;
    static constexpr const char* kHeaderMark = "<header>";

    BriefingTextView() = default;
    virtual ~BriefingTextView();
    BriefingTextView(const BriefingTextView&) = delete;
    BriefingTextView& operator=(const BriefingTextView&) = delete;

    // The control as a visible read-only child over the rectangle of the parent; true in every
    // case (a view without a window shows nothing).
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, int controlId);
    // Replaces the text with the file's rich text. False when the file does not open (the text
    // stays) or cannot be read to its end (the view is left empty).
    bool load(const std::string& path);
    void destroyWindow();
    // Sizes the window (its place kept) and its formatting rectangle.
    void resize(int width, int height);
    plat::ui::Handle window() const { return _control.window(); }
    const std::string& text() const { return _control.text(); }
    int controlId() const { return _id; }
    plat::rtf::RichTextView& control() { return _control; }
    const plat::rtf::RichTextView& control() const { return _control; }

    // The plain text of rich text ("\par" a line break).
    static std::string stripRtf(const std::string& rtf);

    // Where the current pilot's rank and name come from: the shell's record services, whose
    // library registers them; without a source both are empty, as for a program without pilots.
    using PilotSource = void (*)(std::string& rank, std::string& name);
    static void setPilotSource(PilotSource source);

protected:
    // Messages before the control's own handling; true when handled (result goes back).
    virtual bool onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    void applyFormatRect(int width, int height);

    plat::rtf::RichTextView _control;
    int _id = 0;
};
