#pragma once
// The one get-message hook of the UI thread that all edit fields share: it carries clicks from
// a field into its hidden edit control, corrects the coordinates the control sees while it
// holds the capture, and tells the field of every key so its caret and picture follow.
#include <cstdint>

#include "platform/video/ui.h"

namespace skin {
enum EditPrivate : uint32_t {
    kEditChanged = 1380,    // a key or captured mouse message reached the edit control
    kEditOrigin = 1381,     // answers MAKELONG(rectEdit.left, rectEdit.top)
    kEditReturn = 1382,
    kEditEscape = 1383,
};
}  // namespace skin

class EditMessageHook {
public:
    static constexpr const char* kParentProperty = "Custom Edit Parent Hwnd";
    static constexpr const char* kChildProperty = "Custom Edit Child Hwnd";
    // One user more: installs the hook for the first.
    static void addUser();
    // One user fewer: the last removes it.
    static void dropUser();
    static bool installed();
    static int users();
    static void proc(plat::ui::Message& m);
};
