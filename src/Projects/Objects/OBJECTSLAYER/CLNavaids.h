#pragma once
// The navaid table of a tile terrain, from the data file [Stream] "EmulationNavaidsFile" of the
// renderer's settings names: a count, then records of 37 bytes that nothing in the renderer
// reads. Problems are logged and leave a usable, possibly empty table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CLNavaids {
public:
    static constexpr int kRecordBytes = 37;
    using Record = std::array<uint8_t, kRecordBytes>;

    explicit CLNavaids(const std::string& settingsFile);
    bool initData(const std::string& path);

    bool emulation() const { return _emulation; }
    // As the file declares it (a negative count reads as 0).
    int32_t count() const { return _count; }
    // Records the file held; those declared beyond them read as zero.
    int32_t recordsRead() const { return int32_t(_records.size()); }
    Record record(int32_t i) const;

private:
    bool _emulation = false;
    int32_t _count = 0;
    std::vector<Record> _records;
};

// The airports of a tile terrain: nothing is loaded.
class CLAirports {
public:
    const void* data() const { return _data; }

private:
    const void* _data = nullptr;
};
