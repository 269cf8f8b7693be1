#pragma once
// A reader of RIFF WAVE files with PCM data. Every chunk size is checked against the file, so
// a damaged header never drives a read past the end: a data chunk that claims more than the
// file holds gives the bytes present.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio.h"

class WaveReader {
public:
    enum Error : int32_t {
        kOk = 0,
        kOpenFailed = 0xE100,
        kNotWave = 0xE101,
        kFormatUnreadable = 0xE102,
        kDataEnded = 0xE103,
        kNotPcm = -101,
    };
    enum class State { Closed, Open, AtData };

    WaveReader() = default;
    ~WaveReader() { close(); }
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // Opens the file and reads its format; ioBuffer (if given) is the stdio buffer.
    int32_t open(const std::string& fileName, char* ioBuffer = nullptr, uint32_t ioBufferSize = 0);
    // Positions at the data, skipping skipBytes rounded down to a multiple of 8. -101 (and the
    // file closed) for data that is not PCM.
    int32_t startDataRead(uint32_t skipBytes = 0);
    // Copies at most length bytes of the data left; got receives the count.
    int32_t read(void* buffer, uint32_t length, uint32_t* got);
    int32_t skip(uint32_t length);
    void close();

    const plat::audio::Format& format() const { return _format; }
    // The data chunk's size in bytes (known after startDataRead).
    uint32_t dataSize() const { return _dataSize; }
    uint32_t dataLeft() const { return _dataLeft; }
    State state() const { return _state; }
    const std::string& fileName() const { return _fileName; }

private:
    int32_t fail(int32_t code);
    bool findChunk(const char id[4], int64_t from, int64_t end, int64_t* body, uint32_t* size);

    std::string _fileName;
    FILE* _file = nullptr;
    int64_t _fileLength = 0;
    int64_t _riffEnd = 0;
    plat::audio::Format _format;
    uint32_t _dataSize = 0;
    uint32_t _dataLeft = 0;
    State _state = State::Closed;
};
