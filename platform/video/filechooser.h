#pragma once
// The modal file chooser in place of the system's open and save dialogs: an in-process popup
// listing the subfolders and the files of one folder that match the filter. Up and Down move the
// selection, typed characters edit the name (save), Enter takes it or enters the folder selected
// (".." goes back, never above the folder it opened on), Escape cancels; a click selects, a double
// click takes. Tests and scripted runs answer it through a script instead.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/video/ui.h"

namespace plat::ui {

constexpr uint32_t OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8, OFN_FILEMUSTEXIST = 0x1000;

struct FileChooserParams {
    bool save = false;
    // "Description (*.ext)|*.ext|...||": the first pattern is the one listed.
    std::string filter;
    std::string defaultExtension;  // added to a typed name without an extension
    std::string initialName;
    std::string folder;
    uint32_t flags = 0;
    Handle owner = nullptr;
};

// The patterns of a filter string, in order ("*.rec"); empty means every file.
std::vector<std::string> filterPatterns(const std::string& filter);

// Runs the chooser; on OK (IDOK) path is the folder followed by the chosen name. IDCANCEL
// otherwise. The chosen name is one component: a typed separator or ".." cancels.
int chooseFile(const FileChooserParams& params, std::string& path);

// A script answers every chooser while set: it gets the parameters and gives the answer and the
// name (a file name inside the folder, or a whole path). Null removes it.
using FileChooserScript = std::function<int(const FileChooserParams& params, std::string& name)>;
void setFileChooserScript(FileChooserScript script);

// The file names the chooser lists for these parameters (sorted).
std::vector<std::string> listChooserFiles(const FileChooserParams& params);

}  // namespace plat::ui
