// Received message bytes through every read form of the bit-packed buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/BitPackBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly sized external bytes, so any read past them is caught by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    BitPackBuffer b;
    b.setData(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
    b.rewind();
    uint32_t player, flag, id;
    b.readInt5(player).readBool(flag).readInt6(id);
    static const int widths[] = {1, 5, 6, 10, 15, 16, 22, 25, 31, 32};
    BitPackText text;
    for (int step = 0; step < 256 && !b.isBad(); ++step) {
        uint32_t v;
        if ((id + uint32_t(step)) % 7 == 0) {
            b.readString(text);
            if (text.text[text.length] != '\0') __builtin_trap();
        } else {
            b.readInt(v, widths[(id + uint32_t(step)) % 10]);
        }
    }
    // The same bytes loaded into the own storage.
    BitPackBuffer c;
    c.loadBytes(data, int(size > 1000 ? 1000 : size));
    c.rewind();
    char small[8];
    int32_t len;
    c.readString(small, sizeof small, len);
    if (len < 0 || len > 7) __builtin_trap();
    return 0;
}
