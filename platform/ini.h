#pragma once
// Profile (INI) functions: the semantics every settings read in the program relies on.
// Section and key names compare ASCII case-insensitively; keys are not trimmed;
// values are blank-trimmed with one pair of enclosing quotes removed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat::ini {

struct Parsed;

// One settings file read once, for a pass over many of its keys: made, it looks the file up
// (it is parsed again only when it changed since the last read), then answers every key from
// memory with the same semantics as the functions below. A view made later sees a changed file.
class View {
public:
    explicit View(const char* file);
    explicit View(const std::string& file) : View(file.c_str()) {}

    // The file was there and read.
    bool found() const { return _parsed != nullptr; }

    uint32_t getString(const char* section, const char* key, const char* def, char* buf, uint32_t size) const;
    // The value (or def) as a string, uncut.
    std::string getString(const char* section, const char* key, const char* def = "") const;
    uint32_t getInt(const char* section, const char* key, int32_t def) const;
    uint32_t getSectionNames(char* buf, uint32_t size) const;

private:
    std::shared_ptr<const Parsed> _parsed;
};

// Copies the value (or the default when the file, section or key is missing) into buf,
// at most size-1 characters, always NUL-terminated; returns the count copied.
// A null key lists the section's key names as a double-NUL list (size-2 when cut).
uint32_t getString(const char* section, const char* key, const char* def,
                   char* buf, uint32_t size, const char* file);

// Missing key: the default unchanged. Otherwise optional sign and leading digits ("12abc" = 12),
// accumulated in 64 bits, returned as the 32-bit pattern.
uint32_t getInt(const char* section, const char* key, int32_t def, const char* file);

// The file's section names as a double-NUL list (size-2 when cut).
uint32_t getSectionNames(char* buf, uint32_t size, const char* file);

// Creates file, section and key as needed, keeps every other line; CRLF; atomic rewrite.
// A null key deletes the section, a null value deletes the key.
bool writeString(const char* section, const char* key, const char* value, const char* file);

// Drops every cached parse (tests that rewrite files behind the cache's back).
void clearCache();
// Drops the cached parse of one file (named as for the readers): a rewrite that keeps its
// size within one clock tick is seen, and every other file stays cached.
void forget(const char* file);

}  // namespace plat::ini
