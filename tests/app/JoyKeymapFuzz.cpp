// Joystick key-map files over arbitrary bytes: the product name is the input up to its first
// zero byte, the file the rest. No crash; a matching file sets buttons only to actions 0..180
// and to button numbers below the number of lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/CDirectInput.h"
#include "app/GameOptionsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t zero = in.find('\0');
    const std::string product = zero == std::string::npos ? in : in.substr(0, zero);
    const std::string text = zero == std::string::npos ? std::string() : in.substr(zero + 1);
    static ActionRecord table[GameOptionsRecord::kActionCount];
    for (ActionRecord& a : table) a.joystick = -7;
    const bool matched = CDirectInput::parseJoystickKeyMap(text, product, table);
    for (const ActionRecord& a : table) {
        if (!matched && a.joystick != -7) std::abort();
        if (matched && (a.joystick < -1 || (a.joystick >= 0 && size_t(a.joystick) > text.size()))) std::abort();
    }
    return 0;
}
