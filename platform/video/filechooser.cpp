/*
 * Answers a request for a file name to open or save, either from an installed script or from a
 * modal window drawn by hand. The window's procedure passes key, mouse and paint messages to one
 * state object, where moving the selection fills in the name and accepting either enters a folder
 * or ends the modal loop with a path. Listing a folder runs the filter's patterns over it and
 * rebuilds the rows, so row numbers hold only until the next listing. The script is state shared
 * by the whole process and must be set before the call it is to answer.
 */
#include "platform/video/filechooser.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/gfx2d.h"

namespace plat::ui {

namespace g2 = plat::gfx2d;

namespace {

// Built on first use and kept for the process. While it is empty, chooseFile shows the window.
FileChooserScript& script() {
    static FileChooserScript s;
    return s;
}

constexpr int kWidth = 420, kHeight = 320, kRow = 18, kListTop = 48, kRows = 13;
constexpr uintptr_t kVkBack = 0x08, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkUp = 0x26, kVkDown = 0x28;

// A leading dot does not count, so ".cfg" has no extension, while "map." has one and gets no
// default added.
bool hasExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0;
}

// An empty folder gives the bare name, not "/name", which would point at the root.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// One file-name component, or empty when the name would leave the folder.
std::string cleanName(const std::string& name) {
    // The colon is refused with the separators because on Windows "C:name" refers to another
    // drive.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) return {};
    for (unsigned char c : name)
        if (c < 0x20) return {};
    return name;
}

// The subfolders of a folder, sorted; a recording saved under its mission's folder is reached so.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error-code forms keep a missing or unreadable folder from throwing; the walk ends and
    // whatever was gathered is returned.
    for (std::filesystem::directory_iterator it(plat::fs::resolve(folder.empty() ? "." : folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string n = it->path().filename().string();
        // A separate error code, so one entry that can't be examined is skipped without ending the
        // walk.
        std::error_code dirError;
        if (!n.empty() && n[0] != '.' && it->is_directory(dirError)) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Chooser {
    FileChooserParams params;
    // The rows: ".." below the first folder, the subfolders as "[name]", then the files.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> path;  // the subfolders entered below params' folder
    // The folder the chooser opened on. params.folder is rebuilt from this and path at each
    // listing.
    std::string start;
    // A selection of -1 means no row, so Enter goes by the name; top is the first row visible.
    int selection = -1, top = 0;
    std::string name;
    Handle window = nullptr;
    std::string chosen;

    void paint() {
        auto dc = g2::getWindowDC(window);
        if (!dc) return;
        static const g2::FontPtr font = g2::Font::create(-12, 400, false, "Arial");
        dc->selectFont(font);
        dc->setBkMode(g2::TRANSPARENT);
        dc->fillRect({0, 0, kWidth, kHeight}, g2::Brush{g2::rgb(28, 32, 44)});
        dc->setTextColour(g2::rgb(230, 230, 230));
        dc->textOut(8, 6, params.save ? "Save as" : "Open");
        dc->setTextColour(g2::rgb(160, 170, 190));
        dc->textOut(8, 24, params.folder);
        for (int i = 0; i < kRows && top + i < rows(); ++i) {
            const int row = top + i;
            const Rect r{8, kListTop + i * kRow, kWidth - 8, kListTop + (i + 1) * kRow};
            if (row == selection) dc->fillRect(r, g2::Brush{g2::rgb(70, 100, 160)});
            dc->setTextColour(g2::rgb(230, 230, 230));
            dc->textOut(r.left + 4, r.top + 2, rowText(row));
        }
        const Rect edit{8, kHeight - 30, kWidth - 8, kHeight - 8};
        dc->fillRect(edit, g2::Brush{g2::rgb(12, 14, 20)});
        dc->setTextColour(g2::rgb(255, 255, 200));
        dc->textOut(edit.left + 4, edit.top + 4, name);
        gdiChanged();
    }

    int upRows() const { return path.empty() ? 0 : 1; }
    int folderRows() const { return upRows() + int(folders.size()); }
    int rows() const { return folderRows() + int(files.size()); }
    // Rows run in three bands. Inside a subfolder with two folders of its own, row 0 is "..", rows
    // 1 and 2 are the folders, and row 3 is files[0].
    std::string rowText(int row) const {
        if (row < upRows()) return "..";
        if (row < folderRows()) return "[" + folders[size_t(row - upRows())] + "]";
        return files[size_t(row - folderRows())];
    }

    // The folder shown: a subfolder entered, or back up to the one it was entered from (never
    // above the folder the chooser opened on).
    void list() {
        params.folder = start;
        for (const std::string& p : path) params.folder = joinPath(params.folder, p);
        files = listChooserFiles(params);
        folders = subfolders(params.folder);
        selection = -1, top = 0;
        // When saving, the name typed so far survives a change of folder and no row is selected,
        // so Enter still takes that name.
        if (params.save) return paint();
        name.clear();
        if (rows() > 0) select(files.empty() ? 0 : folderRows());
        else paint();
    }

    void open(int row) {
        // upRows is 0 at the starting folder, so path is never popped while empty.
        if (row < upRows()) path.pop_back();
        else path.push_back(folders[size_t(row - upRows())]);
        list();
    }

    void select(int row) {
        if (rows() == 0) return;
        // Clamping lets the arrow keys pass selection - 1 or + 1 unchecked; from -1, Up lands on
        // row 0.
        selection = std::clamp(row, 0, rows() - 1);
        if (selection < top) top = selection;
        // Scrolls just far enough to show the row: with 13 visible, selecting row 13 from top 0
        // makes top 1.
        if (selection >= top + kRows) top = selection - kRows + 1;
        // A folder row leaves the name as it was.
        if (selection >= folderRows()) name = files[size_t(selection - folderRows())];
        paint();
    }

    // Refusals beep or return with the window still open; only a name that passes every check ends
    // the modal loop.
    void accept() {
        if (selection >= 0 && selection < folderRows()) return open(selection);
        std::string n = cleanName(name);
        if (n.empty()) return messageBeep(0);
        // The extension goes on before the existence checks, so they test the path that will be
        // returned.
        if (!params.defaultExtension.empty() && !hasExtension(n)) n += "." + params.defaultExtension;
        const std::string path = joinPath(params.folder, n);
        const bool exists = plat::fs::exists(path);
        if ((params.flags & OFN_FILEMUSTEXIST) && !exists) return messageBeep(0);
        if (params.save && exists && (params.flags & OFN_OVERWRITEPROMPT) &&
            messageBox(window, n + " already exists. Replace it?", "Save as", MB_YESNO) != IDYES)
            return;
        chosen = path;
        endModal(window, IDOK);
    }

    intptr_t onMessage(uint32_t msg, uintptr_t wp, intptr_t lp) {
        switch (msg) {
        case WM_PAINT: paint(); return 0;
        case WM_KEYDOWN:
            if (wp == kVkEscape) endModal(window, IDCANCEL);
            else if (wp == kVkReturn) accept();
            else if (wp == kVkUp) select(selection - 1);
            else if (wp == kVkDown) select(selection + 1);
            else if (wp == kVkBack && !name.empty()) name.pop_back(), paint();
            return 0;
        case WM_CHAR:
            if (params.save && wp >= 0x20 && wp < 0x7F && name.size() < 255) {
                // A typed name is what Enter takes, not a folder still selected.
                if (selection < folderRows()) selection = -1;
                name += char(wp), paint();
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The high word is sign-extended, since y can be negative.
            const int y = int(int16_t((lp >> 16) & 0xFFFF));
            const int row = top + (y - kListTop) / kRow;
            // Division rounds toward zero, so a y just above the list would also give the top row;
            // the lower bound rules that out. Inside, y = 70 gives (70 - 48) / 18 = 1, the second
            // visible row.
            if (y >= kListTop && y < kListTop + kRows * kRow && row < rows()) {
                select(row);
                if (msg == WM_LBUTTONDBLCLK) accept();
            }
            return 0;
        }
        default: return 0;
        }
    }
};

}  // namespace

// Splits label and pattern pairs: "Maps|*.a;*.b|All|*.*" gives "*.a", "*.b" and "*.*". Empty
// patterns are dropped, and an empty filter gives none.
std::vector<std::string> filterPatterns(const std::string& filter) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= filter.size()) {
        size_t j = filter.find('|', i);
        if (j == std::string::npos) j = filter.size();
        parts.push_back(filter.substr(i, j - i));
        i = j + 1;
    }
    std::vector<std::string> out;
    // Labels sit at even positions and patterns at odd ones.
    for (size_t k = 1; k < parts.size(); k += 2) {
        const std::string& p = parts[k];
        size_t a = 0;
        while (a <= p.size()) {
            size_t b = p.find(';', a);
            if (b == std::string::npos) b = p.size();
            if (b > a) out.push_back(p.substr(a, b - a));
            a = b + 1;
        }
    }
    return out;
}

// A file matching several patterns is listed once. With no patterns, "*" is used.
std::vector<std::string> listChooserFiles(const FileChooserParams& params) {
    std::vector<std::string> patterns = filterPatterns(params.filter);
    if (patterns.empty()) patterns.push_back("*");
    std::vector<std::string> out;
    for (const std::string& p : patterns)
        for (const std::string& f : plat::fs::findFiles(joinPath(params.folder, p)))
            if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    std::sort(out.begin(), out.end());
    return out;
}

void setFileChooserScript(FileChooserScript s) { script() = std::move(s); }

// The path is cleared first and stays empty unless IDOK is returned.
int chooseFile(const FileChooserParams& params, std::string& path) {
    path.clear();
    if (script()) {
        std::string name;
        const int answer = script()(params, name);
        if (answer != IDOK) return IDCANCEL;
        // A scripted answer containing a separator is used as a whole path; a bare name must pass
        // cleanName and is joined to the folder.
        const bool whole = name.find_first_of("/\\") != std::string::npos;
        if (!whole && cleanName(name).empty()) {
            plat::log::warning("file chooser: \"%s\" is not a file name; cancelled", name.c_str());
            return IDCANCEL;
        }
        path = whole ? name : joinPath(params.folder, name);
        if ((params.flags & OFN_FILEMUSTEXIST) && !plat::fs::exists(path)) {
            path.clear();
            return IDCANCEL;
        }
        return IDOK;
    }
    auto chooser = std::make_shared<Chooser>();
    chooser->params = params;
    chooser->start = params.folder;
    chooser->files = listChooserFiles(params);
    chooser->folders = subfolders(params.folder);
    chooser->name = params.initialName;
    CreateParams p;
    p.title = params.save ? "Save as" : "Open";
    p.style = WS_POPUP | WS_VISIBLE;
    p.parent = params.owner;
    p.classStyle = CS_DBLCLKS;
    p.topmost = true;
    Point origin{0, 0};
    if (params.owner) {
        const Rect r = getWindowRect(params.owner);
        origin = {r.left + (r.width() - kWidth) / 2, r.top + (r.height() - kHeight) / 2};
    } else {
        const Point s = screenSize();
        origin = {(s.x - kWidth) / 2, (s.y - kHeight) / 2};
    }
    p.rect = {origin.x, origin.y, origin.x + kWidth, origin.y + kHeight};
    // The procedure holds only a weak reference, so a message that comes after the chooser is gone
    // is answered with 0.
    std::weak_ptr<Chooser> weak = chooser;
    p.proc = [weak](Handle, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
        auto c = weak.lock();
        return c ? c->onMessage(msg, wp, lp) : 0;
    };
    chooser->window = createWindow(p);
    if (!chooser->window) return IDCANCEL;
    // A given initial name leaves no row selected, so Enter takes that name and does not open a
    // folder.
    if (chooser->rows() > 0 && params.initialName.empty()) chooser->select(0);
    setActiveWindow(chooser->window);
    setFocus(chooser->window);
    chooser->paint();
    const int answer = runModal(chooser->window);
    // The window may already have been destroyed during the modal loop.
    if (isWindow(chooser->window)) destroyWindow(chooser->window);
    if (answer != IDOK) return IDCANCEL;
    path = chooser->chosen;
    return IDOK;
}

}  // namespace plat::ui
