#pragma once
// The information pane of the mission lists: a mission's picture with its briefing text drawn
// onto it, and a text field when the mission has a text-field file. The companion files are
// the picture's path with the extensions of the pane's layout section.
#include <string>

#include "platform/video/ui.h"
#include "shell/PictureWnd.h"
#include "ui/EditStyle.h"
#include "ui/SkinEdit.h"

class MissionInfoWnd : public PictureWnd {
public:
    static constexpr int kEditId = 213;
    // Longest briefing text read.
    static constexpr size_t kMaxText = 4095;

    MissionInfoWnd() = default;
    ~MissionInfoWnd() override;

    // Keeps the layout file and section, loads the pane's look, creates the window; false when
    // it exists already or cannot be made.
    bool create(plat::ui::Handle parent, int left, int top, int right, int bottom, int id, const std::string& iniFile,
                const std::string& section);
    bool destroy() override;
    // The mission picture of path (its extension replaced by the pane's), its briefing text and
    // its text field (editFile, or the path with the text-field extension). False when there is
    // no window or no picture.
    bool showInfo(const std::string& path, const char* editFile = nullptr);

    // The pane's look as read from its section (values cut to their limits).
    void loadStyle();
    const std::string& pictExt() const { return _pictExt; }
    const std::string& textExt() const { return _textExt; }
    const std::string& editExt() const { return _editExt; }
    const plat::ui::Rect& textRect() const { return _textRect; }
    uint32_t textColor() const { return _textColor; }
    void setTextColor(uint32_t c) { _textColor = c; }
    // The text last drawn and the text field's text and window (none without a field).
    const std::string& text() const { return _text; }
    // The edit control under the skinned field, which holds the text.
    plat::ui::Handle edit() const { return _field.window() ? _field.edit() : nullptr; }
    SkinEdit& field() { return _field; }
    const std::string& editText() const { return _editText; }

    // At most kMaxText bytes of a file opened read-only; empty when it cannot be read.
    static std::string readText(const std::string& path);
    // The path without its extension (the folder kept).
    static std::string stem(const std::string& path);

private:
    void destroyEdit();

    std::string _iniFile, _section;
    std::string _pictExt, _editExt, _textExt;
    EditStyle _editStyle;
    SkinEdit _field;
    plat::ui::Rect _textRect;
    uint32_t _textColor = 0xFFFFFF;
    std::string _text, _editText;
};
