#pragma once
// The CTM reader fuzz target's input form: a CTM file as chunks {offset u32, length u16,
// bytes} laid on zeros. A file's headers are mostly zeros, so a whole file fits the fuzzer's
// input length and mutations still reach every header field.
#include <cstdint>
#include <string>

#include "platform/le.h"

constexpr size_t kSparseMaxFile = 4u << 20;

inline std::string sparseEncode(const std::string& file) {
    std::string out;
    size_t i = 0;
    while (i < file.size()) {
        if (file[i] == 0) {
            ++i;
            continue;
        }
        // A chunk runs until 8 zeros in a row or 65535 bytes.
        size_t end = i, zeros = 0;
        while (end < file.size() && end - i < 65535 && zeros < 8) {
            zeros = file[end] == 0 ? zeros + 1 : 0;
            ++end;
        }
        const size_t len = end - i - (zeros < 8 ? 0 : zeros);
        plat::le::put32(out, uint32_t(i));
        plat::le::put16(out, uint16_t(len));
        out.append(file, i, len);
        i += len;
    }
    // A last empty chunk fixes the file's length.
    plat::le::put32(out, uint32_t(file.size()));
    plat::le::put16(out, 0);
    return out;
}

inline std::string sparseDecode(const uint8_t* data, size_t size) {
    std::string file;
    size_t p = 0;
    while (size - p >= 6) {
        const size_t off = plat::le::get32(data + p) % kSparseMaxFile;
        size_t len = plat::le::get16(data + p + 4);
        p += 6;
        if (len > size - p) len = size - p;
        if (off + len > kSparseMaxFile) len = kSparseMaxFile - off;
        if (file.size() < off + len) file.resize(off + len, '\0');
        file.replace(off, len, reinterpret_cast<const char*>(data + p), len);
        p += len;
    }
    return file;
}
