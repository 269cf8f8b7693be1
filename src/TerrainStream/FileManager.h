#pragma once
// One terrain database file read without the system's file cache: whole sectors into an
// aligned buffer of its own, the wanted bytes copied out of that window. Not thread-safe;
// its users serialise it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fs.h"

class FileManager {
public:
    static constexpr uint32_t kRawBufferSize = 135168;

    explicit FileManager(const std::string& name);
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    void open(const std::string& path);
    // Opens another file, keeping this one's buffer; close() lets the file go, not the buffer.
    void reopen(const std::string& name);
    void close();
    // Reads count bytes at pos (both sector multiples, count <= bufferSize()) into the buffer,
    // which then holds the bytes actually read.
    void readSectors(uint64_t pos, uint32_t count);
    // Copies bytes [pos, pos + length) of the file to dst; bytes past the file's end fail.
    void read(uint64_t pos, uint32_t length, void* dst);
    std::string getFileName() const { return name_; }

    uint64_t fileSize() const { return fileSize_; }
    uint32_t bytesPerSector() const { return bytesPerSector_; }
    uint32_t bufferSize() const { return bufferSize_; }
    uint64_t windowStart() const { return windowStart_; }
    uint32_t windowLength() const { return windowLength_; }
    const uint8_t* sectorBuffer() const { return buffer_; }

private:
    plat::fs::UnbufferedReader file_;
    std::string name_;
    uint64_t fileSize_ = 0;
    uint32_t bytesPerSector_ = 0;
    uint32_t sectorShift_ = 0;
    std::unique_ptr<uint8_t[]> raw_;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint64_t windowStart_ = 0;
    uint32_t windowLength_ = 0;
};
