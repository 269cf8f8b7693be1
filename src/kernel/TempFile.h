#pragma once
// A working copy of a file for the mission recorder: either the given file itself, or
// "tmp.tmp" in the working folder holding a copy of it, removed with the object.
// Copies run in 16 KB chunks.
#include <cstdint>
#include <string>

class TempFile {
public:
    TempFile(const std::string& path, bool useTemporaryName);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    // Appends the whole source file; false when the source cannot be opened.
    bool copyFrom(const std::string& source);
    // Bytes [from, to) of this file (to -1: to the end) into destination, created or emptied.
    bool copyRange(const std::string& destination, int64_t from, int64_t to);
    bool truncate(int64_t size);

private:
    std::string path_;
    bool removeOnDestruction_;
};
