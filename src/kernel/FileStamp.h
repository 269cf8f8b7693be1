#pragma once
// The file stamp: a 6-byte trailer (marker 0x25 0x73, then the 4 enciphered bytes of the
// file's checksum) that detects files edited outside the program. The cipher's key, IV and
// modulus are settings ([Stamp] "Key", "IV", "Modulus" of sim.ibx) whose defaults are the
// built-in values below; they are never logged. Every build that reads the same files must
// use the same values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/Blowfish.h"

struct StampKey {
    std::array<uint8_t, 16> key{};
    std::array<uint8_t, 8> iv{};
    int32_t modulus = 1;

    static StampKey builtIn();
    // The settings over the built-in values; a malformed setting keeps the built-in value.
    static StampKey fromSettings();
    // The same from the three setting texts (hex key of 32 digits, hex IV of 16, a decimal
    // modulus); an empty text keeps the built-in value.
    static StampKey fromTexts(const std::string& key, const std::string& iv, const std::string& modulus);
};

class FileStamp {
public:
    static constexpr size_t kTrailerSize = 6;
    static constexpr uint8_t kMarker0 = 0x25, kMarker1 = 0x73;
    using Trailer = std::array<uint8_t, kTrailerSize>;

    explicit FileStamp(const StampKey& key);
    // Keyed from the settings on first use, kept for the life of the program.
    static const FileStamp& instance();

    // Byte sum plus the word sum of the checked bytes (a trailer at the end is left out).
    uint32_t checksum(const uint8_t* data, size_t size) const;
    Trailer trailerFor(const uint8_t* data, size_t size) const;
    static bool hasTrailer(const uint8_t* data, size_t size);

    // Puts the trailer of the text at its end (replacing one already there).
    void stampText(std::string& data) const;
    bool stampFile(const std::string& path) const;
    bool verifyStamp(const std::string& path) const;
    bool computeStamp(const std::string& path, uint8_t out[kTrailerSize]) const;

private:
    Blowfish cipher_;
    std::array<uint8_t, 8> iv_;
    int32_t modulus_;
};

// The program's stamp (FileStamp::instance()).
bool stampFile(const std::string& path);
void stampText(std::string& data);
bool verifyStamp(const std::string& path);
bool computeStamp(const std::string& path, uint8_t out[FileStamp::kTrailerSize]);
