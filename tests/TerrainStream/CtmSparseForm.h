#pragma once
// The CTM reader fuzz target's input form: a CTM file as chunks {offset u32, length u16,
// bytes} laid on zeros. A file's headers are mostly zeros, so a whole file fits the fuzzer's
// input length and mutations still reach every header field.
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// Decodes the input form straight into the file at path: each chunk at its offset (a later
// chunk overwrites an earlier one), the gaps left as holes, the length the furthest chunk end.
// No whole file is laid out in memory: a chunk placed megabytes in costs only its own bytes.
inline bool sparseWrite(const uint8_t* data, size_t size, const std::string& path) {
    size_t length = 0;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        size_t p = 0;
        while (size - p >= 6) {
            const size_t off = plat::le::get32(data + p) % kSparseMaxFile;
            size_t len = plat::le::get16(data + p + 4);
            p += 6;
            if (len > size - p) len = size - p;
            if (off + len > kSparseMaxFile) len = kSparseMaxFile - off;
            if (len > 0) {
                out.seekp(std::streamoff(off));
                out.write(reinterpret_cast<const char*>(data + p), std::streamsize(len));
            }
            if (off + len > length) length = off + len;
            p += len;
        }
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::resize_file(path, length, ec);
    return !ec;
}
