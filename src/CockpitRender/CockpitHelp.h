#pragma once
// The cockpit help text: a right click on a cockpit element shows a short explanation beside the
// cursor, black text in a white box over the picture. The texts come from "Txt/CockpitHelp.trx"
// under the data folder, one "IDHelp..." id and its text a line.
#include <map>
#include <string>

#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

class CockpitHelp {
public:
    // Lines are read in pieces of at most this many characters, each taken as a line.
    static constexpr size_t kLinePiece = 1022;

    // False when loaded already or when the file does not open.
    bool load();
    // Loads from the file at the path (tests and the fuzz target give their own).
    bool loadFile(const std::string& path);
    // Loads the entries of the file's bytes.
    bool loadBytes(const std::string& bytes);
    bool unload();
    // The id's text shown (empty when it has none); an unknown id hides the help.
    void show(const std::string& id);
    void hide() { _shown = false; }
    // Draws the box at the cursor, kept inside the window's client area.
    void draw(plat::ui::Handle window, plat::gfx2d::DC& dc);
    // The same at a cursor position (client coordinates) in a client area of that size.
    void drawAt(plat::gfx2d::DC& dc, plat::ui::Point cursor, int clientWidth, int clientHeight);

    // The entries of a file's bytes: a later entry of an id replaces the earlier one.
    static std::map<std::string, std::string> parse(const std::string& bytes);

    bool loaded() const { return _loaded; }
    bool shown() const { return _shown; }
    const std::string& currentText() const { return _currentText; }
    const std::map<std::string, std::string>& texts() const { return _texts; }
    // The text's rectangle of the last draw (the box is 2 larger on every side).
    const plat::ui::Rect& lastTextRect() const { return _lastRect; }

private:
    bool _loaded = false, _shown = false;
    plat::gfx2d::FontPtr _font;
    std::map<std::string, std::string> _texts;
    std::string _currentText;
    plat::ui::Rect _lastRect{0, 0, 0, 0};
};
