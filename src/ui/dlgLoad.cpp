/*
 * Runs a modal dialog that picks a file from a tree of folders described in an ini file. Each
 * folder is a section giving its subfolders, parent and file extension, while the files come from
 * the disk. _currentFolder (the section) and _currentPath (the place on disk) must move together,
 * and fillList rebuilds the list from both. Keys arrive through a message hook, clicks and
 * selections through notifications, and either way end records the result that doModal returns.
 */
#include "ui/dlgLoad.h"

#include <cctype>
#include <cstdlib>

#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

// Set once create has a window and cleared by the destructor of that same dialog.
dlgLoad* openLoadDialog = nullptr;

// Folder names come from the ini file and become parts of paths, so a name counts only if
// safeComponent returns it unchanged.
bool isPlainFolderName(const std::string& name) { return !name.empty() && safeComponent(name) == name; }

}  // namespace

dlgLoad::dlgLoad(ui::Handle centre, const std::string& entrySection, const std::string& foldersIni,
                 const std::string& baseFolder, const std::string& dataFolder)
    : _centre(centre), _foldersIni(foldersIni), _baseFolder(baseFolder), _dataFolder(dataFolder) {
    _layoutFile = _dataFolder + "/dat/dlgLoad.ini";
    const std::string root = iniValue(entrySection, "root", kMaxFolder + 1);
    if (!root.empty() && !isPlainFolderName(root)) {
        plat::log::warning("dlgLoad: the root folder \"%s\" of %s is no plain folder name; not used", root.c_str(),
                           foldersIni.c_str());
    } else {
        _currentFolder = root;
    }
    _currentPath = _baseFolder + "\\" + _currentFolder;
    // A root path that is too long falls back to the base folder alone.
    if (_currentPath.size() > kMaxPath) {
        plat::log::warning("dlgLoad: the path of the root folder is longer than %zu characters", kMaxPath);
        _currentFolder.clear();
        _currentPath = _baseFolder;
    }
}

dlgLoad* dlgLoad::current() { return openLoadDialog; }

dlgLoad::~dlgLoad() {
    if (openLoadDialog == this) openLoadDialog = nullptr;
    // The hook's callback captures this, so it must be gone before the dialog is.
    if (_hook) ui::removeGetMessageHook(_hook);
    // The list holds plain pointers to the items that _entries owns, so it is emptied before they
    // are freed.
    _fileList.removeAll();
    for (SkinControl* c : std::initializer_list<SkinControl*>{&_cancelButton, &_closeButton, &_loadButton,
                                                              &_folderUpButton, &_fileNameEdit, &_folderNameEdit,
                                                              &_fileList})
        c->destroy();
    _entries.clear();
    destroyWindow();
    _itemLook.clear();
    _background.release();
}

// size includes the terminator and must be at least 1, because a full buffer is cut to size - 1
// characters. This reads the folder ini directly, not through the cached reader used for the
// layout file.
std::string dlgLoad::iniValue(const std::string& section, const char* key, size_t size) const {
    std::string buf(size, '\0');
    const uint32_t n = plat::ini::getString(section.c_str(), key, "", buf.data(), uint32_t(size), _foldersIni.c_str());
    buf.resize(n < size ? n : size - 1);
    return buf;
}

std::string dlgLoad::folderExtension(const std::string& folder) const {
    // The key is spelled this way in the ini file and must stay so to be found.
    const std::string ext = iniValue(folder, "extention", 64);
    bool plain = ext.size() <= kMaxExtension;
    // The extension goes into a search pattern, so characters such as "*" are refused. The cast
    // matters because isalnum is undefined for negative char values. An empty extension passes
    // this test and simply leads to no files being listed.
    for (const char c : ext) plain = plain && std::isalnum(static_cast<unsigned char>(c));
    if (!plain) {
        plat::log::warning("dlgLoad: the extension \"%s\" of folder \"%s\" is not 1 to 3 letters or digits; no files shown",
                           ext.c_str(), folder.c_str());
        return {};
    }
    return ext;
}

int dlgLoad::subfolderCount(const std::string& folder) const {
    const std::string text = iniValue(folder, "sfNum", 16);
    // Text without a leading number reads as 0 and a negative count is turned into 0 below; the
    // upper cap bounds the loop that reads the sf keys.
    const long n = std::strtol(text.c_str(), nullptr, 10);
    if (n > kMaxSubfolders) {
        plat::log::warning("dlgLoad: folder \"%s\" gives sfNum %ld; only the first %d are listed", folder.c_str(), n,
                           kMaxSubfolders);
        return kMaxSubfolders;
    }
    return n < 0 ? 0 : int(n);
}

bool dlgLoad::create() {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "dlgLoad";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.parent = _centre;
    if (!createWindow(p)) return false;
    openLoadDialog = this;
    const std::string back = skin::readValue(_layoutFile, "dlgLoad", "StandardBack", 260);
    if (!back.empty()) _background.load(BitmapCache::shared(), _dataFolder + "\\" + back);
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = window();
    _cancelButton.create(w, kCancel, cache, _dataFolder, _layoutFile, "cancelButton");
    _closeButton.create(w, kClose, cache, _dataFolder, _layoutFile, "closeButton");
    _loadButton.create(w, kLoad, cache, _dataFolder, _layoutFile, "LoadButton");
    _folderUpButton.create(w, kFolderUp, cache, _dataFolder, _layoutFile, "FolderUpButton");
    _fileNameEdit.create(w, kFileName, cache, _dataFolder, _layoutFile, "FileNameEdit");
    _folderNameEdit.create(w, kFolderName, cache, _dataFolder, _layoutFile, "LoadFolderEdit");
    _fileList.create(w, kFileList, cache, _dataFolder, _layoutFile, "FileListBox");
    _loadButton.enable(true);
    // Must be loaded before fillList, which copies this look into each entry.
    _itemLook.load(cache, _dataFolder, _layoutFile, "FileItem");
    fillList(_currentFolder);
    showFolderName();
    _folderUpButton.enable(true);
    // At the background's size, centred on the window given (the screen without one).
    ui::Rect over{0, 0, ui::screenSize().x, ui::screenSize().y};
    if (_centre) over = ui::getWindowRect(_centre);
    // Without a background the window gets size 0 by 0. For a window given at left 100 with width
    // 800 and a background 400 wide, the left edge becomes 100 + (800 - 400) / 2 = 300.
    const int bw = _background ? _background.width() : 0, bh = _background ? _background.height() : 0;
    ui::setPos(w, nullptr, over.left + (over.width() - bw) / 2, over.top + (over.height() - bh) / 2, bw, bh,
               ui::SWP_NOZORDER);
    // Sees key messages before they are dispatched and takes those for the dialog, its children
    // and its grandchildren. Setting msg to 0 drops a key that preTranslate has handled, and after
    // end no further keys are taken.
    _hook = ui::addGetMessageHook([this](ui::Message& m) {
        if ((m.msg == ui::WM_KEYDOWN || m.msg == ui::WM_KEYUP || m.msg == ui::WM_CHAR) && !_ended &&
            (m.window == window() || (m.window && ui::getParent(m.window) == window()) ||
             (m.window && ui::getParent(m.window) && ui::getParent(ui::getParent(m.window)) == window())) &&
            preTranslate(m.msg, m.wParam))
            m.msg = 0;
    });
    return true;
}

int dlgLoad::doModal() {
    if (!create()) return ui::IDCANCEL;
    // If end was called while the dialog was still being created, there was no modal loop to stop,
    // so none is started now.
    if (!_ended) ui::runModal(window());
    return _result == ui::IDOK ? ui::IDOK : ui::IDCANCEL;
}

void dlgLoad::end(int result) {
    _result = result;
    // The result is stored even when no modal loop runs. The window stays until the destructor, so
    // the dialog's state can still be read after it has ended.
    _ended = true;
    if (window() && ui::inModal(window())) ui::endModal(window(), result);
}

// Folders come first and files after them, so an index below _folderCount is a folder and the
// others are files; the selection, delete and open code all depend on this. _currentPath must
// already belong to the folder given.
void dlgLoad::fillList(const std::string& folder) {
    _fileList.removeAll();
    _entries.clear();
    _folderCount = subfolderCount(folder);
    const std::string ext = folderExtension(folder);
    // One listing: a file that appears meanwhile is listed or not, and the entries follow it.
    std::vector<std::string> files;
    if (!ext.empty()) files = plat::fs::findFiles(_currentPath + "\\*." + ext);
    _fileList.setRedraw(false);
    _fileList.reserve(_folderCount + int(files.size()));
    auto add = [&](std::string text) {
        auto item = std::make_unique<SkinItem>();
        item->assign(_itemLook);
        item->text = std::move(text);
        // The list gets the raw pointer and _entries the ownership; moving the unique_ptr does not
        // move the item, so the pointer stays valid.
        _fileList.addItem(item.get());
        _entries.push_back(std::move(item));
    };
    // Keys count from 1: sf1, sf2 and so on. A missing one still takes its place with an empty
    // text, which openFolder later refuses.
    for (int i = 1; i <= _folderCount; ++i) add(iniValue(folder, ("sf" + std::to_string(i)).c_str(), kMaxFolder + 1));
    for (const std::string& f : files) {
        // Only the last extension is removed, so "a.b.sav" is listed as "a.b"; code that builds a
        // path adds the extension again.
        const size_t dot = f.rfind('.');
        add(dot == std::string::npos ? f : f.substr(0, dot));
    }
    _fileList.setRedraw(true);
}

bool dlgLoad::openFolder(int entry) {
    if (entry < 0 || entry >= _folderCount || entry >= int(_entries.size())) return false;
    // A copy is needed, since fillList destroys the entries. All checks come before any state
    // changes, so a refused folder leaves the dialog where it was.
    const std::string name = _entries[size_t(entry)]->text;
    if (!isPlainFolderName(name)) {
        plat::log::warning("dlgLoad: the folder \"%s\" of \"%s\" is no plain folder name; not opened", name.c_str(),
                           _currentFolder.c_str());
        return false;
    }
    const std::string path = _currentPath + "\\" + name;
    if (path.size() > kMaxPath) {
        plat::log::warning("dlgLoad: the path of folder \"%s\" is longer than %zu characters; not opened",
                           name.c_str(), kMaxPath);
        return false;
    }
    // The bare name, not the path, is the ini section, so folders of the same name in different
    // places share one section.
    _currentFolder = name;
    _currentPath = path;
    fillList(_currentFolder);
    showFolderName();
    _folderUpButton.enable(false);
    setFileName(std::string());
    _loadButton.enable(true);
    return true;
}

void dlgLoad::folderUp() {
    // The parent is read from the section being left, so this comes before anything else changes.
    _currentFolder = iniValue(_currentFolder, "parent", kMaxFolder + 1);
    showFolderName();
    const size_t cut = _currentPath.find_last_of("\\/");
    // Removes the last part of the path, making "base\root\a" into "base\root", before fillList
    // searches there.
    if (cut != std::string::npos) _currentPath.resize(cut);
    if (iniValue(_currentFolder, "parent", kMaxFolder + 1).empty()) _folderUpButton.enable(true);
    fillList(_currentFolder);
    setFileName(std::string());
    _loadButton.enable(true);
}

void dlgLoad::deleteFile(int entry) {
    if (entry < _folderCount || entry >= int(_entries.size())) return;
    // The path is built first because refilling the list destroys the entry. The list is read
    // again even when deletion fails, so it shows what is really on disk.
    const std::string path = _currentPath + "\\" + _entries[size_t(entry)]->text + "." + extension();
    _fileList.removeAll();
    if (!plat::fs::deleteFile(path)) plat::log::warning("dlgLoad: \"%s\" could not be deleted", path.c_str());
    fillList(_currentFolder);
    _loadButton.enable(true);
    setFileName(std::string());
}

void dlgLoad::showFolderName() {
    if (_folderNameEdit.window()) ui::setWindowText(_folderNameEdit.window(), _currentFolder);
}

void dlgLoad::setFileName(const std::string& text) {
    if (_fileNameEdit.window()) ui::setWindowText(_fileNameEdit.window(), text);
}

std::string dlgLoad::fileNameText() const {
    std::string t = _fileNameEdit.text();
    // Longer text is cut to kNameRead characters, so the result path uses the shortened name.
    if (t.size() > kNameRead) t.resize(kNameRead);
    return t;
}

bool dlgLoad::listHasFocus() const {
    const ui::Handle f = ui::getFocus();
    // The focus may be on the list itself or on a direct child of it.
    return f && _fileList.window() && (f == _fileList.window() || ui::getParent(f) == _fileList.window());
}

void dlgLoad::onButton(int id, int code) {
    if (code != skin::kClicked) return;
    switch (id) {
    case kCancel:
    case kClose: end(ui::IDCANCEL); break;
    case kLoad: {
        const std::string name = fileNameText();
        if (name.empty()) {
            // Without a name the dialog stays open and no result is recorded.
            ui::messageBox(window(), "You have to specify the name!", "", ui::MB_OK);
            return;
        }
        // This is the counterpart of fillList, which removed the extension from the listed names.
        _resultPath = _currentPath + "\\" + name + "." + extension();
        end(ui::IDOK);
        break;
    }
    case kFolderUp:
        if (!_folderUpButton.isDisabled()) folderUp();
        break;
    default: break;
    }
}

void dlgLoad::onList(int code) {
    const int sel = _fileList.getCurSel();
    if (code == skin::kSelectionChanged) {
        // Selecting a file puts its name in the edit; a folder or no selection clears it, so a
        // name from an earlier selection does not linger.
        if (sel >= _folderCount && sel < int(_entries.size())) {
            setFileName(_entries[size_t(sel)]->text);
            _loadButton.enable(false);
        } else {
            setFileName(std::string());
            _loadButton.enable(true);
        }
    } else if (code == skin::kDoubleClicked && listHasFocus() && sel >= 0 && sel < _folderCount) {
        openFolder(sel);
    }
}

// Returns true when the key is used up, which makes the hook drop the message.
bool dlgLoad::preTranslate(uint32_t msg, uintptr_t key) {
    const int sel = _fileList.getCurSel();
    if (key == uintptr_t(kVkReturn)) {
        // Return never reaches the controls; one press opens a folder once.
        if (msg == ui::WM_KEYDOWN && listHasFocus() && sel >= 0 && sel < _folderCount) openFolder(sel);
        return true;
    }
    // Only the Delete key itself: a typed "." (the same code as a character) is text.
    if (msg == ui::WM_KEYDOWN && key == uintptr_t(kVkDelete) && listHasFocus() && sel >= _folderCount &&
        sel < int(_entries.size())) {
        const std::string text = "Are you sure you want to delete " + _entries[size_t(sel)]->text + "?";
        // Deletion happens only after OK, and deleteFile checks the index again. The key is used
        // up either way.
        if (ui::messageBox(window(), text, "", ui::MB_OKCANCEL) == ui::IDOK) deleteFile(sel);
        return true;
    }
    if (msg == ui::WM_KEYDOWN && key == uintptr_t(kVkEscape)) {
        end(ui::IDCANCEL);
        return true;
    }
    return false;
}

intptr_t dlgLoad::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT):
        if (auto dc = g2::getWindowDC(window())) {
            if (_background) drawSlice(*dc, _background, 0, 0, _background.width(), _background.height());
        }
        return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    // lParam is the handle of the button and the low word of wParam its code; without a handle the
    // id is 0, and which case that meets depends on the button ids.
    case int(skin::kButtonNotify): onButton(lParam ? ui::getId(ui::Handle(lParam)) : 0, int(wParam & 0xFFFF)); return 0;
    case int(skin::kListNotify):
        if (lParam && ui::Handle(lParam) == _fileList.window()) onList(int(wParam & 0xFFFF));
        return 0;
    // Ends the dialog as cancelled instead of letting the default procedure destroy the window,
    // which is left to the destructor.
    case int(ui::WM_CLOSE): end(ui::IDCANCEL); return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
