/*
 * Keeps the binding records and the list rows that show them, with row i standing for record i.
 * load reads the names and records and takes a snapshot, create builds the rows the first time,
 * and the bind methods then change a record and its row's text together. isChanged compares the
 * records with the snapshot, and handBack passes them to the shell services. A key event is one
 * number, the scan code in the low 16 bits and the modifier flags above it, so whole events can be
 * stored and compared directly.
 */
#include "shell/KeyboardWnd.h"

#include <algorithm>

#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

namespace {
// The order must match kLabelKeys, and the first four must also match kModifiers, because keyText
// uses one index for both.
enum Label { Cntrl, Shift, Alt, Win, Button };
constexpr const char* kLabelKeys[5] = {"Cntrl", "Shift", "Alt", "Win", "Button"};

// The keyboard scan codes and the strings file's key of each name.
struct KeyName {
    int code;
    const char* name;
};
// Each code indexes _keyNames, so it must stay below 256. A code missing here keeps an empty name,
// and its key text then shows the modifiers alone.
constexpr KeyName kKeyNames[] = {
    {0x00, "DIK_NONE"}, {0x01, "DIK_ESCAPE"}, {0x02, "DIK_1"}, {0x03, "DIK_2"}, {0x04, "DIK_3"}, {0x05, "DIK_4"},
    {0x06, "DIK_5"}, {0x07, "DIK_6"}, {0x08, "DIK_7"}, {0x09, "DIK_8"}, {0x0A, "DIK_9"}, {0x0B, "DIK_0"},
    {0x0C, "DIK_MINUS"}, {0x0D, "DIK_EQUALS"}, {0x0E, "DIK_BACK"}, {0x0F, "DIK_TAB"}, {0x10, "DIK_Q"},
    {0x11, "DIK_W"}, {0x12, "DIK_E"}, {0x13, "DIK_R"}, {0x14, "DIK_T"}, {0x15, "DIK_Y"}, {0x16, "DIK_U"},
    {0x17, "DIK_I"}, {0x18, "DIK_O"}, {0x19, "DIK_P"}, {0x1A, "DIK_LBRACKET"}, {0x1B, "DIK_RBRACKET"},
    {0x1C, "DIK_RETURN"}, {0x1D, "DIK_LCONTROL"}, {0x1E, "DIK_A"}, {0x1F, "DIK_S"}, {0x20, "DIK_D"},
    {0x21, "DIK_F"}, {0x22, "DIK_G"}, {0x23, "DIK_H"}, {0x24, "DIK_J"}, {0x25, "DIK_K"}, {0x26, "DIK_L"},
    {0x27, "DIK_SEMICOLON"}, {0x28, "DIK_APOSTROPHE"}, {0x29, "DIK_GRAVE"}, {0x2A, "DIK_LSHIFT"},
    {0x2B, "DIK_BACKSLASH"}, {0x2C, "DIK_Z"}, {0x2D, "DIK_X"}, {0x2E, "DIK_C"}, {0x2F, "DIK_V"},
    {0x30, "DIK_B"}, {0x31, "DIK_N"}, {0x32, "DIK_M"}, {0x33, "DIK_COMMA"}, {0x34, "DIK_PERIOD"},
    {0x35, "DIK_SLASH"}, {0x36, "DIK_RSHIFT"}, {0x37, "DIK_MULTIPLY"}, {0x38, "DIK_LMENU"}, {0x39, "DIK_SPACE"},
    {0x3A, "DIK_CAPITAL"}, {0x3B, "DIK_F1"}, {0x3C, "DIK_F2"}, {0x3D, "DIK_F3"}, {0x3E, "DIK_F4"},
    {0x3F, "DIK_F5"}, {0x40, "DIK_F6"}, {0x41, "DIK_F7"}, {0x42, "DIK_F8"}, {0x43, "DIK_F9"}, {0x44, "DIK_F10"},
    {0x45, "DIK_NUMLOCK"}, {0x46, "DIK_SCROLL"}, {0x47, "DIK_NUMPAD7"}, {0x48, "DIK_NUMPAD8"},
    {0x49, "DIK_NUMPAD9"}, {0x4A, "DIK_SUBTRACT"}, {0x4B, "DIK_NUMPAD4"}, {0x4C, "DIK_NUMPAD5"},
    {0x4D, "DIK_NUMPAD6"}, {0x4E, "DIK_ADD"}, {0x4F, "DIK_NUMPAD1"}, {0x50, "DIK_NUMPAD2"},
    {0x51, "DIK_NUMPAD3"}, {0x52, "DIK_NUMPAD0"}, {0x53, "DIK_DECIMAL"}, {0x56, "DIK_BACKSLASH2"},
    {0x57, "DIK_F11"}, {0x58, "DIK_F12"}, {0x64, "DIK_F13"}, {0x65, "DIK_F14"}, {0x66, "DIK_F15"},
    {0x70, "DIK_KANA"}, {0x79, "DIK_CONVERT"}, {0x7B, "DIK_NOCONVERT"}, {0x7D, "DIK_YEN"},
    {0x8D, "DIK_NUMPADEQUALS"}, {0x90, "DIK_CIRCUMFLEX"}, {0x91, "DIK_AT"}, {0x92, "DIK_COLON"},
    {0x93, "DIK_UNDERLINE"}, {0x94, "DIK_KANJI"}, {0x95, "DIK_STOP"}, {0x96, "DIK_AX"}, {0x97, "DIK_UNLABELED"},
    {0x9C, "DIK_NUMPADENTER"}, {0x9D, "DIK_RCONTROL"}, {0xB3, "DIK_NUMPADCOMMA"}, {0xB5, "DIK_DIVIDE"},
    {0xB7, "DIK_SYSRQ"}, {0xB8, "DIK_RMENU"}, {0xC7, "DIK_HOME"}, {0xC8, "DIK_UP"}, {0xC9, "DIK_PRIOR"},
    {0xCB, "DIK_LEFT"}, {0xCD, "DIK_RIGHT"}, {0xCF, "DIK_END"}, {0xD0, "DIK_DOWN"}, {0xD1, "DIK_NEXT"},
    {0xD2, "DIK_INSERT"}, {0xD3, "DIK_DELETE"}, {0xDB, "DIK_LWIN"}, {0xDC, "DIK_RWIN"}, {0xDD, "DIK_APPS"},
};
// Adding or removing a name fails the build until this count is changed too.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 122);

// The modifier keys: their codes and the flags either key of a pair sets.
struct Modifier {
    int left, right, flags;
};
// The codes are those of the table above in decimal: 29 and 157 are 0x1D and 0x9D, the left and
// right control keys. No two pairs share a flag bit, so each can be tested on its own.
constexpr Modifier kModifiers[4] = {{29, 157, KeyboardWnd::kControl},
                                    {42, 54, KeyboardWnd::kShift},
                                    {56, 184, KeyboardWnd::kAlt},
                                    {219, 220, KeyboardWnd::kWin}};

bool isModifier(int code) {
    for (const Modifier& m : kModifiers)
        if (code == m.left || code == m.right) return true;
    return false;
}

// The high bit of a key's byte is set while the key is held, as in a DirectInput keyboard state.
bool down(const uint8_t* state, int code) { return (state[code] & 0x80) != 0; }

// Expressions equal to "[None]" are left out: "Fire", "[None]" and "Shoot" give " Fire Shoot ".
// With none left the result is still one space, not an empty string.
std::string voiceTextOf(const KeyMapping& m) {
    std::string t = " ";
    for (const std::string* e : {&m.firstExpression, &m.secondExpression, &m.thirdExpression})
        if (*e != "[None]") t += *e + " ";
    return t;
}
}  // namespace

KeyboardWnd::KeyboardWnd() : PrefPageWnd("KeyboardWnd", kWindowId), _list(*this) {}

KeyboardWnd::~KeyboardWnd() {
    // The list was given the addresses of rows in _items, and that vector is destroyed before
    // _list, so the list is emptied first.
    _list.removeAll();
    destroy();
}

bool KeyboardWnd::load(AppWindow*, const std::string& iniFile) {
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    _listStyle.load(BitmapCache::shared(), root, iniFile, "KeyList");
    _itemLook.load(BitmapCache::shared(), root, iniFile, "KeyItem");
    const std::string strings = root + "/DAT/strings.ini";
    for (int i = 0; i < 5; ++i) _labels[i] = skin::readValue(strings, "wndPrefKeyboard", kLabelKeys[i], kMaxLabel + 1);
    for (const KeyName& k : kKeyNames) _keyNames[size_t(k.code)] = skin::readValue(strings, "wndPrefKeyboard", k.name, kMaxLabel + 1);
    // The count goes in as the room in the array and comes back as the number of records.
    // restoreDefaults makes the same call with 0 in place of -1.
    _mappingCount = kCapacity;
    if (!s.getKeyMappings(_mappings.data(), _mappingCount, -1)) {
        // With both counts at zero no rows are built and isChanged answers false.
        _mappingCount = _rowCount = 0;
        return false;
    }
    // The clamp keeps later loops inside the fixed arrays whatever count came back.
    _mappingCount = std::clamp(_mappingCount, 0, kCapacity);
    _rowCount = _mappingCount;
    // Must follow the row count, which decides how many records are copied.
    takeSnapshot();
    _list.reserve(_rowCount);
    return true;
}

bool KeyboardWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    if (!PrefPageWnd::create(owner, rect, iniFile)) return false;
    _list.createWithStyle(window(), kListId, &_listStyle);
    _list.setRedraw(false);
    // Rows are built only while the page is pristine. Clearing the flag also lets isChanged start
    // comparing, since it answers false until then.
    if (_pristine) {
        refresh();
        _pristine = false;
        _list.setCurSel(0);
    }
    _list.setRedraw(true);
    return true;
}

bool KeyboardWnd::destroy() {
    _list.destroy();
    return PrefPageWnd::destroy();
}

// Turns an event into labels and a key name. 0x11001E has flags 0x11 and code 0x1E, so it gives
// the control label, " + " and the name stored for DIK_A. One common bit is enough for a modifier
// to be shown.
std::string KeyboardWnd::keyText(int keyEvent) const {
    std::string t;
    const int flags = (keyEvent >> 16) & 0xFF;
    for (int i = 0; i < 4; ++i)
        if (flags & kModifiers[i].flags) t += _labels[i] + " + ";
    const int code = keyEvent & 0xFFFF;
    return code < 256 ? t + _keyNames[size_t(code)] : t;
}

// Buttons count from 0 in the records and from 1 on screen, so event 2 is shown with the number 3.
// A negative event means no button and gives an empty text, which the list does not draw.
std::string KeyboardWnd::joystickText(int joystickEvent) const {
    return joystickEvent >= 0 ? _labels[Button] + " " + std::to_string(joystickEvent + 1) : std::string();
}

// Sets only the three binding texts. The look, description and action come from refresh, so
// restoreDefaults can call this on rows already in the list.
void KeyboardWnd::buildRow(int i) {
    KeyItem& row = _items[size_t(i)];
    const KeyMapping& m = _mappings[size_t(i)];
    row.keyText = keyText(m.keyboardEvent);
    row.joystickText = joystickText(m.joystickEvent);
    row.voiceText = voiceTextOf(m);
}

void KeyboardWnd::refresh() {
    // The list must let go of the old rows before the vector that owns them is cleared.
    _list.removeAll();
    _items.clear();
    // Sized once before any address is handed out; growing the vector inside the loop could move
    // the rows and leave the list with dangling pointers.
    _items.resize(size_t(_rowCount));
    for (int i = 0; i < _rowCount; ++i) {
        KeyItem& row = _items[size_t(i)];
        row.assign(_itemLook);
        row.text = " " + _mappings[size_t(i)].description;
        row.action = _mappings[size_t(i)].actionId;
        buildRow(i);
        _list.addItem(&row);
    }
}

// Overwrites the records but not the snapshot, so isChanged compares the defaults with the
// bindings last taken there.
void KeyboardWnd::restoreDefaults() {
    int count = kCapacity;
    if (!shellServices().getKeyMappings(_mappings.data(), count, 0)) return;
    _mappingCount = std::clamp(count, 0, kCapacity);
    _list.setRedraw(false);
    // Before create has built the rows _items is empty, and the smaller bound then leaves nothing
    // to update.
    for (int i = 0; i < std::min(_rowCount, int(_items.size())); ++i) buildRow(i);
    _list.setRedraw(true);
}

bool KeyboardWnd::isChanged() const {
    if (_pristine || _rowCount <= 0) return false;
    for (int i = 0; i < _rowCount; ++i) {
        const KeyMapping& m = _mappings[size_t(i)];
        const Snapshot& s = _snapshot[size_t(i)];
        if (m.keyboardEvent != s.keyEvent || m.joystickEvent != s.joystickEvent ||
            m.firstExpression != s.expressions[0] || m.secondExpression != s.expressions[1] ||
            m.thirdExpression != s.expressions[2])
            return true;
    }
    return false;
}

void KeyboardWnd::takeSnapshot() {
    for (int i = 0; i < _rowCount; ++i) {
        const KeyMapping& m = _mappings[size_t(i)];
        _snapshot[size_t(i)] = {m.keyboardEvent, m.joystickEvent, {m.firstExpression, m.secondExpression, m.thirdExpression}};
    }
}

void KeyboardWnd::handBack() { shellServices().setKeyMappings(_mappings.data(), _mappingCount); }

// Needs 256 state bytes. Either key of a pair sets the same flags, so right control with A gives
// 0x1E | 0x11 << 16 = 0x11001E, the same event as left control with A.
int KeyboardWnd::eventOfState(const uint8_t* state) {
    int key = -1;
    // The lowest scan code wins when several keys are held: with Q (0x10) and A (0x1E) down, Q is
    // taken.
    for (int code = 0; code < 256 && key < 0; ++code)
        if (!isModifier(code) && down(state, code)) key = code;
    if (key < 0) return 0;
    int flags = 0;
    for (const Modifier& m : kModifiers)
        if (down(state, m.left) || down(state, m.right)) flags |= m.flags;
    return key | flags << 16;
}

void KeyboardWnd::bindPressedKey() {
    uint8_t state[256] = {};
    if (!shellServices().getKeyboardState(state)) return;
    const int event = eventOfState(state);
    // Pressing a modifier alone also sends a key message; its event is 0, so the row keeps its
    // binding until another key joins it.
    if (event != 0) bindKeyEvent(event);
}

// Two bindings conflict only when the whole events match, so A and control with A can belong to
// different rows. On a conflict, Yes swaps the two keys: with the selected row on Q and the other
// on A, pressing A leaves them on A and Q. Any other answer changes neither.
void KeyboardWnd::bindKeyEvent(int event) {
    const int sel = _list.getCurSel();
    // A negative index means no selection; the upper bound keeps the index within both the records
    // and the built rows.
    if (sel < 0 || sel >= std::min(_rowCount, int(_items.size()))) return;
    KeyMapping& mine = _mappings[size_t(sel)];
    int other = -1;
    for (int i = 0; i < _rowCount && other < 0; ++i)
        if (i != sel && _mappings[size_t(i)].keyboardEvent == event) other = i;
    _list.setRedraw(false);
    if (other >= 0) {
        const int answer = shellServices().showBox(kConflictBox, ui::MB_YESNO, 2, true, window());
        if (answer == ui::IDYES) {
            // The other row must take the old key before the selected record is overwritten, or
            // the old key would be lost.
            _mappings[size_t(other)].keyboardEvent = mine.keyboardEvent;
            _items[size_t(other)].keyText = keyText(mine.keyboardEvent);
            mine.keyboardEvent = event;
            _items[size_t(sel)].keyText = keyText(event);
        }
    } else {
        mine.keyboardEvent = event;
        _items[size_t(sel)].keyText = keyText(event);
    }
    _list.setRedraw(true);
}

// Unlike a key, a button is taken without a question and without a swap: the row that held it is
// left with -1 and an empty text, and the selected row's former button is simply replaced.
void KeyboardWnd::bindJoystickButton(int button) {
    const int sel = _list.getCurSel();
    if (sel < 0 || sel >= std::min(_rowCount, int(_items.size()))) return;
    int other = -1;
    for (int i = 0; i < _rowCount && other < 0; ++i)
        if (i != sel && _mappings[size_t(i)].joystickEvent == button) other = i;
    _list.setRedraw(false);
    KeyItem& row = _items[size_t(sel)];
    if (other >= 0) {
        _mappings[size_t(other)].joystickEvent = -1;
        _items[size_t(other)].joystickText.clear();
    } else {
        row.colorText = row.colorHighlightedText = 0xFFFFFF;
    }
    _mappings[size_t(sel)].joystickEvent = button;
    row.joystickText = joystickText(button);
    _list.setRedraw(true);
}

intptr_t KeyboardWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The list's selection changes need nothing of the page.
    if (message == int(skin::kListNotify)) return 0;
    // Keys reach the list, which binds them.
    if (message == int(ui::WM_SETFOCUS) && _list.window()) {
        // Focus is passed on to the list's window, and the page's base class does not see this
        // message.
        ui::setFocus(_list.window());
        return 0;
    }
    return PrefPageWnd::onMessage(message, wParam, lParam);
}
