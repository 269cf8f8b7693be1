#pragma once
// A buffered, read-only movie file: 16 KB at a time from a file, or straight from memory.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace video {

class MovieFile {
public:
    MovieFile() = default;
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    bool open(const std::string& path);
    // Reads from bytes the caller keeps alive for the file's life.
    void openMemory(const uint8_t* data, size_t size);
    void close();
    bool isOpen() const { return file_ != nullptr || mem_ != nullptr; }

    // Bytes read (0 at the end), or -1 on a read error.
    long read(void* dst, long n);
    // Skips n bytes; the count skipped (less at the end), -1 on an error.
    long skip(long n);
    // Moves by delta from the current position (the reader's "step back 4").
    bool seekRelative(long delta);
    long tell() const { return pos_; }
    // The file's length in bytes.
    long size() const { return size_; }

private:
    bool fill();

    std::FILE* file_ = nullptr;
    const uint8_t* mem_ = nullptr;
    size_t memSize_ = 0;
    long size_ = 0;
    long pos_ = 0;         // logical position
    long bufStart_ = 0;    // file position of buf_[0]
    long bufLen_ = 0;
    std::vector<uint8_t> buf_;
};

}  // namespace video
