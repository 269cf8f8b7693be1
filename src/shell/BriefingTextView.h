#pragma once
// The briefing text view: a child window showing a briefing file. The full rich-text view comes
// with the planning screens; this one shows the plain text of the file, its control words
// stripped, word-wrapped in white on black.
#include <string>

#include "platform/video/ui.h"

class BriefingTextView {
public:
    ~BriefingTextView();
    // A child window over the rectangle of the parent; false when it cannot be created.
    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, int controlId);
    // Reads and shows the file; false when it cannot be read.
    bool load(const std::string& path);
    void destroyWindow();
    void resize(int width, int height);
    plat::ui::Handle window() const { return _window; }
    const std::string& text() const { return _text; }
    int controlId() const { return _id; }

    // The plain text of rich text: control words and groups of tables dropped, "\par" a line
    // break, "\\", "\{" and "\}" the characters.
    static std::string stripRtf(const std::string& rtf);

private:
    void paint();

    plat::ui::Handle _window = nullptr;
    std::string _text;
    int _id = 0;
};
