#pragma once
// The front end's modal dialog for picking a file from a tree of folders that a folders INI
// describes, and for deleting files from it. The INI decides which sub-folders exist and which
// extension each folder shows; the files come from the disk. The first entries of the list
// are the current folder's sub-folders, the rest its files (names without the extension).
//
// Folders INI: the entry section's "root" names the top folder; each folder's section gives
// "sfNum", "sf1".."sfN" (sub-folders: a directory inside it and a section of the file),
// "extention" and "parent". What the INI says is checked: a sub-folder or root name must be
// one plain path component, the extension at most three letters or digits, "sfNum" at most
// kMaxSubfolders, and a path past kMaxPath characters is not entered (one log line each).
#include <memory>
#include <string>
#include <vector>

#include "app/AppWindow.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinEdit.h"
#include "ui/SkinItem.h"
#include "ui/SkinListBox.h"

class dlgLoad : public AppWindow {
public:
    static constexpr int kCancel = 806, kLoad = 807, kFileName = 808, kFolderName = 808, kFileList = 809,
                         kFolderUp = 811, kClose = 813;
    static constexpr int kMaxSubfolders = 256;
    static constexpr size_t kMaxFolder = 255, kMaxPath = 260, kMaxExtension = 3, kNameRead = 17;
    static constexpr int kVkReturn = 0x0D, kVkEscape = 0x1B, kVkDelete = 0x2E;

    // centre: the owner the dialog is centred on (null: the screen). dataFolder: the shell data
    // folder of the skin file "<data>/dat/dlgLoad.ini".
    dlgLoad(plat::ui::Handle centre, const std::string& entrySection, const std::string& foldersIni,
            const std::string& baseFolder, const std::string& dataFolder);
    ~dlgLoad() override;

    // Creates the dialog and runs it until it ends: IDOK when a file was chosen, else IDCANCEL.
    int doModal();
    // The window, its controls and the first listing, without the modal run.
    bool create();
    // The dialog that is open (one runs at a time), or null.
    static dlgLoad* current();
    // The chosen file: current path, a backslash, the name and the folder's extension.
    const std::string& getPath() const { return _resultPath; }

    void fillList(const std::string& folder);
    // False (and nothing changes) when the entry is no folder or its path would be too long.
    bool openFolder(int entry);
    void folderUp();
    void deleteFile(int entry);
    void onButton(int id, int code);
    void onList(int code);
    // A key message before its window gets it; true when the dialog took it.
    bool preTranslate(uint32_t msg, uintptr_t key);

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    const std::string& currentFolder() const { return _currentFolder; }
    const std::string& currentPath() const { return _currentPath; }
    int folderCount() const { return _folderCount; }
    int entryCount() const { return int(_entries.size()); }
    const std::string& entryText(int i) const { return _entries[size_t(i)]->text; }
    std::string extension() const { return folderExtension(_currentFolder); }
    SkinButton& loadButton() { return _loadButton; }
    SkinButton& folderUpButton() { return _folderUpButton; }
    SkinListBox& fileList() { return _fileList; }
    SkinEdit& fileNameEdit() { return _fileNameEdit; }
    SkinEdit& folderNameEdit() { return _folderNameEdit; }
    int result() const { return _result; }

private:
    std::string iniValue(const std::string& section, const char* key, size_t size) const;
    // The folder's "extention" when it is a plain extension of at most three characters.
    std::string folderExtension(const std::string& folder) const;
    // The folder's "sfNum", from 0 to kMaxSubfolders.
    int subfolderCount(const std::string& folder) const;
    void showFolderName();
    void setFileName(const std::string& text);
    std::string fileNameText() const;
    bool listHasFocus() const;
    void end(int result);

    plat::ui::Handle _centre;
    std::string _foldersIni, _baseFolder, _dataFolder, _layoutFile;
    std::string _currentFolder, _currentPath, _resultPath;
    int _folderCount = 0;
    std::vector<std::unique_ptr<SkinItem>> _entries;
    SkinItem _itemLook;
    SkinBitmap _background;
    SkinButton _cancelButton, _closeButton, _loadButton, _folderUpButton;
    SkinEdit _fileNameEdit, _folderNameEdit;
    SkinListBox _fileList;
    uintptr_t _hook = 0;
    int _result = 0;
    bool _ended = false;
};
