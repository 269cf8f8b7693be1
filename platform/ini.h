#pragma once
// Profile (INI) functions: the semantics every settings read in the program relies on.
// Section and key names compare ASCII case-insensitively; keys are not trimmed;
// values are blank-trimmed with one pair of enclosing quotes removed.
#include <cstddef>
#include <cstdint>

namespace plat::ini {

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

}  // namespace plat::ini
