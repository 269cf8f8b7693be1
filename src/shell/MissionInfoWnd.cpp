/*
 * Shows a mission's picture with its text drawn on it and, where a matching file exists, an edit
 * field on top. create reads the style from the ini section, and showInfo then finds the files by
 * swapping the extension of the given path. Each call of showInfo replaces the picture, text and
 * field of the call before.
 */
#include "shell/MissionInfoWnd.h"

#include <limits>
#include <cstdio>

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
constexpr size_t kMaxExt = 4;

std::string extValue(const std::string& file, const std::string& section, const char* key) {
    std::string v = skin::readValue(file, section, key, 260);
    // Longer extensions are cut, so "html5" becomes "html".
    if (v.size() > kMaxExt) v.resize(kMaxExt);
    return v;
}

std::string withExt(const std::string& stem, const std::string& ext) { return ext.empty() ? stem : stem + "." + ext; }
}  // namespace

MissionInfoWnd::~MissionInfoWnd() { MissionInfoWnd::destroy(); }

std::string MissionInfoWnd::stem(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a directory: "maps.v1/m01" is returned whole,
    // while "maps.v1/m01.mis" loses its ending.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    return path.substr(0, dot);
}

std::string MissionInfoWnd::readText(const std::string& path) {
    // Read-only: an install the player cannot write to still shows its texts.
    FILE* f = plat::fs::open(path, "r");
    if (!f) return {};
    // The buffer is made at full size and then cut to what was read. Anything beyond kMaxText is
    // ignored, and a file that does not open gives an empty text.
    std::string text(kMaxText, '\0');
    const size_t n = std::fread(text.data(), 1, kMaxText, f);
    std::fclose(f);
    text.resize(n);
    return text;
}

void MissionInfoWnd::loadStyle() {
    const std::string& f = _iniFile;
    const std::string& s = _section;
    _pictExt = extValue(f, s, "pictExt");
    _editExt = extValue(f, s, "editExt");
    _textExt = extValue(f, s, "textExt");
    _editStyle.clear();
    const std::string edit = skin::readValue(f, s, "edit", 260);
    if (!edit.empty()) _editStyle.load(BitmapCache::shared(), shellServices().dataRoot(), f, edit);
    readIniRect(_textRect, f, s, "textRect");
    const std::string colour = skin::readValue(f, s, "textColor", 260);
    if (!colour.empty()) {
        const auto parts = skin::splitTokens(colour, skin::kNarrowSeparators);
        // Missing parts count as 0, so "255,128" gives red 255, green 128, blue 0. Without any
        // textColor the colour stays as it was.
        auto at = [&](size_t i) { return i < parts.size() ? skin::parseInt(parts[i].c_str()) : 0; };
        _textColor = g2::rgb(at(0), at(1), at(2));
    }
}

bool MissionInfoWnd::create(ui::Handle parent, int left, int top, int right, int bottom, int id,
                            const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    _iniFile = iniFile.substr(0, 259);
    _section = section.substr(0, 259);
    loadStyle();
    if (!PictureWnd::create(parent, left, top, right, bottom, id)) return false;
    // With this style the pane does not paint over the edit field, which is its child.
    ui::setStyle(window(), ui::getStyle(window()) | ui::WS_CLIPCHILDREN);
    return true;
}

bool MissionInfoWnd::destroy() {
    destroyEdit();
    _editStyle.clear();
    return PictureWnd::destroy();
}

void MissionInfoWnd::destroyEdit() {
    if (_field.window()) _field.destroy();
    _editText.clear();
}

bool MissionInfoWnd::showInfo(const std::string& path, const char* editFile) {
    const std::string base = stem(path);
    const std::string picture = withExt(base, _pictExt);
    // If the picture does not load, the pane has none: no text is drawn and the result is false,
    // although an edit field may still be made.
    _picture = g2::loadBitmapFile(picture);
    _text.clear();
    const std::string textFile = withExt(base, _textExt);
    if (_picture && !_textExt.empty() && fileExists(textFile)) {
        _text = readText(textFile);
        if (!_text.empty()) {
            // Drawn on a copy: the pane owns its picture, and 8-bit files cannot take text.
            _picture = g2::toBitmap24(*_picture);
            auto dc = g2::DC::forBitmap(_picture);
            // Only the drawn copy has its tabs turned into four spaces; _text keeps the file's
            // own.
            std::string shown = _text;
            for (size_t at = shown.find('\t'); at != std::string::npos; at = shown.find('\t', at))
                shown.replace(at, 1, "    ");
            dc->setBkMode(g2::TRANSPARENT);
            dc->selectFont(ShellFontCache::get(9));
            // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
            const uint32_t flags = g2::DT_WORDBREAK | g2::DT_NOPREFIX;
            // A layout's rectangle may reach the int limit: the shadow stops there.
            const auto plus1 = [](int v) { return v < std::numeric_limits<int>::max() ? v + 1 : v; };
            ui::Rect shadow{plus1(_textRect.left), plus1(_textRect.top), plus1(_textRect.right), plus1(_textRect.bottom)};
            // The dark shadow comes first, so the coloured text covers it.
            dc->setTextColour(g2::rgb(20, 20, 20));
            dc->drawText(shown, shadow, flags);
            ui::Rect r = _textRect;
            dc->setTextColour(_textColor);
            dc->drawText(shown, r, flags);
        }
    }
    // The old field goes even if no new one follows, so it cannot stay over another mission's
    // picture.
    destroyEdit();
    const std::string field = editFile ? std::string(editFile) : withExt(base, _editExt);
    // A file named by the caller is used as it is and needs no editExt.
    if (window() && (editFile || !_editExt.empty()) && fileExists(field)) {
        _editText = readText(field);
        const ui::Rect& e = _editStyle.rect;
        // The rectangle is appended to the picture's path, as in "m01.bmp,10,20,110,40". The skin
        // is requested by file name, not from the copy with the text drawn on it.
        const std::string cut = "," + std::to_string(e.left) + "," + std::to_string(e.top) + "," +
                                std::to_string(e.right) + "," + std::to_string(e.bottom);
        // The field's skin is the part of the picture it covers.
        _editStyle.bmpBack.load(BitmapCache::shared(), picture + cut);
        _editStyle.bmpEditHighlightBack.load(BitmapCache::shared(), picture + cut);
        if (_field.createWithStyle(window(), kEditId, &_editStyle)) {
            // The field takes no more than readText would read back.
            _field.limitText(int(kMaxText));
            ui::setWindowText(_field.window(), _editText);
        }
    }
    if (!window() || !_picture) return false;
    ui::updateNow(window(), true);
    return true;
}
