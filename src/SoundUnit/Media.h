#pragma once
// One loaded sound: a stream read from its wave files while it plays (several files back to
// back for a multi-part stream), a static device buffer that channels duplicate, or a block
// in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SoundUnit/WaveReader.h"
#include "platform/audio.h"

class Media {
public:
    enum Kind { kStream = 0, kStatic = 1, kMemory = 2 };
    static constexpr uint32_t kIoBufferSize = 1024;

    explicit Media(int partCapacity = 0);
    ~Media();
    Media(const Media&) = delete;
    Media& operator=(const Media&) = delete;

    bool load(const std::string& fileName, int kind, bool threeD, bool append);
    bool unload();
    bool rewind(float seconds);
    uint32_t readStream(void* buffer, uint32_t length);
    uint32_t read(void* buffer, uint32_t length);
    std::unique_ptr<plat::audio::Buffer> duplicateBuffer();

    uint32_t size() const { return _size; }
    uint32_t sampleRate() const { return _format.rate; }
    uint16_t bitsPerSample() const { return _format.bits; }
    const plat::audio::Format& format() const { return _format; }
    bool loaded() const { return _loaded; }
    int id() const { return _id; }
    void setId(int id) { _id = id; }
    int kind() const { return _kind; }
    const std::string& fileName() const { return _fileName; }
    int extraLoads() const { return _extraLoads; }
    void addLoad() { ++_extraLoads; }
    void removeLoad() { --_extraLoads; }
    int partCount() const { return _partCount; }
    int currentPart() const { return _current; }
    plat::audio::Buffer* staticBuffer() const { return _buffer.get(); }

private:
    bool openPart(int index);

    int _extraLoads = 0;
    bool _loaded = false;
    int _id = 0;
    int _kind = kStream;
    uint32_t _size = 0;
    plat::audio::Format _format;
    std::vector<uint8_t> _memory;
    std::string _fileName;
    std::unique_ptr<plat::audio::Buffer> _buffer;
    // Parts of a stream: one reader open at a time; later names open when the stream reaches them.
    std::unique_ptr<WaveReader> _reader;
    std::vector<std::string> _partNames;
    std::vector<char> _io;
    int _partCapacity;
    int _current = 0;
    int _partCount = 0;
};
