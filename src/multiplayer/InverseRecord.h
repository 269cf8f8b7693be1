#pragma once
// Undoing recorded messages in reverse playback. Messages that carry an absolute state need
// nothing: played backward they are applied as recorded. The others get an inverse, captured
// the first time their record is read forward (the state before the message acts) and restored
// when the record is passed backward.
#include <array>
#include <cstdint>
#include <map>
#include <memory>

class NetMessage;

class InverseRecord {
public:
    virtual ~InverseRecord() = default;
    virtual void restore(const NetMessage& message) = 0;
    virtual void capture(const NetMessage& message) = 0;
    // A new, empty inverse of the same kind.
    virtual std::unique_ptr<InverseRecord> clone() const = 0;
};

// One prototype per message id that has an inverse; built once for the process.
class InverseRecordTable {
public:
    static constexpr int kIds = 56;
    static const InverseRecordTable& instance();
    const InverseRecord* prototype(int id) const;

private:
    InverseRecordTable();
    std::array<std::unique_ptr<InverseRecord>, kIds> _prototypes;
};

// A track's inverses by file position.
class InverseRecordMap {
public:
    // Captures at positions above the highest one offered so far (the tracks offer what they
    // read forward), so a record read forward again after going back keeps the inverse of its
    // first reading.
    void offer(int64_t position, const NetMessage* message);
    // The inverse captured at exactly the position, or the message itself when there is none.
    void applyBackward(int64_t position, NetMessage& message);
    void clear();
    size_t size() const { return _inverses.size(); }
    int64_t highest() const { return _highest; }
    bool has(int64_t position) const { return _inverses.count(position) != 0; }
    // What applies the messages played backward; a test may watch them here.
    using Applier = int (*)(NetMessage& message);
    static void setApplier(Applier applier);
    static int applyMessage(NetMessage& message);

private:
    std::map<int64_t, std::unique_ptr<InverseRecord>> _inverses;
    int64_t _highest = 0;
    bool _offered = false;
};

// Applies a copy of the message whose bits [bit, bit + width) are replaced by value: the
// fields the inverses change sit at fixed places of their layouts.
struct BitPatch {
    int bit;
    int width;
    uint32_t value;
};
int applyPatched(const NetMessage& message, const BitPatch* patches, int count);
// What of a cockpit the inverse commands put back: the radar's mode (what command 40 sets),
// the packed id of its locked target (0 none) and the selected stores station.
struct CockpitBefore {
    uint32_t radarMode = 0;
    uint32_t lockedTarget = 0;
    uint32_t station = 0;
};
// The inverse cockpit commands of command c with first parameter p, as (command, p1, p2)
// triples; the number stored (at most 3).
int inverseCockpitCommands(int c, uint32_t p, const CockpitBefore& before, uint32_t out[3][3]);
