#pragma once
// The keyboard page of the preferences: one row per action with its key, joystick button and
// voice commands. The selected row takes the key pressed (with its modifiers) or the joystick
// button pressed; a key bound elsewhere moves after a question, a button moves silently.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gamedb/PreferencesManager.h"
#include "shell/KeyItem.h"
#include "shell/KeyList.h"
#include "shell/PrefPageWnd.h"
#include "ui/ListBoxStyle.h"

class KeyboardWnd : public PrefPageWnd {
public:
    static constexpr int kWindowId = 1007, kListId = 1032;
    static constexpr int kCapacity = PreferencesManager::kMappingCapacity;
    static constexpr size_t kMaxLabel = 49;
    // Modifier flags of a key event (bits 16 to 23), both sides of a pair.
    static constexpr int kControl = 0x11, kShift = 0x22, kAlt = 0x44, kWin = 0x88;
    static constexpr int kConflictBox = 41;

    KeyboardWnd();
    ~KeyboardWnd() override;

    bool load(AppWindow* owner, const std::string& iniFile) override;
    bool create(AppWindow* owner, const plat::ui::Rect& rect, const std::string& iniFile) override;
    bool destroy() override;
    // Bindings change the records at once.
    void commit() override {}
    void restoreDefaults() override;
    void refresh() override;
    bool isChanged() const override;
    void takeSnapshot() override;
    void handBack() override;
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

    // The event of a keyboard state: the first key down that is no modifier, with the flags of
    // the modifiers down; 0 when no such key is down.
    static int eventOfState(const uint8_t* state);
    std::string keyText(int keyEvent) const;
    std::string joystickText(int joystickEvent) const;
    // The selected row takes the key the keyboard holds down / the joystick button.
    void bindPressedKey();
    void bindKeyEvent(int keyEvent);
    void bindJoystickButton(int button);

    int rowCount() const { return _rowCount; }
    const KeyMapping& mapping(int i) const { return _mappings[size_t(i)]; }
    KeyItem& row(int i) { return _items[size_t(i)]; }
    KeyList& list() { return _list; }
    const std::string& keyName(int code) const { return _keyNames[size_t(code & 0xFF)]; }

private:
    void buildRow(int i);

    std::array<KeyMapping, kCapacity> _mappings;
    int _mappingCount = kCapacity;
    struct Snapshot {
        int keyEvent = 0, joystickEvent = -1;
        std::string expressions[3];
    };
    std::array<Snapshot, kCapacity> _snapshot;
    ListBoxStyle _listStyle;
    KeyList _list;
    int _rowCount = kCapacity;
    KeyItem _itemLook;
    std::vector<KeyItem> _items;
    std::string _labels[5];
    std::array<std::string, 256> _keyNames;
};
