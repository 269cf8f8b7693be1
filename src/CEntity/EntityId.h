#pragma once
// The identity of a simulated object: {object type, sequence, parent type, parent sequence},
// packed into 32 bits as 6, 10, 6 and 10 bits. A weapon's parent fields name its launcher.
// The packed form is what network messages, recordings and script handles carry. Beside it stand
// the player's identity, entity and cockpit, which code on every floor asks for.
#include <cstdint>
#include <cstddef>

class CEntity;
class DataStream;
class MCockpit;

struct EntityId {
    static constexpr int32_t kMaxObjectType = 63;
    static constexpr int32_t kMaxSequence = 1023;

    int32_t objectType = 0;
    int32_t sequence = 0;
    int32_t parentType = 0;
    int32_t parentSequence = 0;
    // Cached packed form, supplied by whoever builds the id.
    uint32_t cachedPacked = 0;

    constexpr EntityId() = default;
    // Parent fields 0; the cache holds the packed form.
    constexpr EntityId(int32_t type, int32_t seq) : objectType(type), sequence(seq), cachedPacked(pack(type, seq, 0, 0)) {}
    constexpr EntityId(int32_t type, int32_t seq, int32_t pType, int32_t pSeq)
        : objectType(type), sequence(seq), parentType(pType), parentSequence(pSeq), cachedPacked(pack(type, seq, pType, pSeq)) {}

    // Each field is masked to its width, so an out-of-range field can never spill into its
    // neighbour; fitsPacked() tells whether the packed form is faithful.
    static constexpr uint32_t pack(int32_t type, int32_t seq, int32_t pType, int32_t pSeq) {
        return (static_cast<uint32_t>(type) & 0x3Fu) << 26 | (static_cast<uint32_t>(seq) & 0x3FFu) << 16 |
               (static_cast<uint32_t>(pType) & 0x3Fu) << 10 | (static_cast<uint32_t>(pSeq) & 0x3FFu);
    }
    static constexpr EntityId unpack(uint32_t id) {
        return EntityId(static_cast<int32_t>(id >> 26), static_cast<int32_t>((id >> 16) & 0x3FFu),
                        static_cast<int32_t>((id >> 10) & 0x3Fu), static_cast<int32_t>(id & 0x3FFu));
    }

    // Computed from the four fields, not read from the cache.
    constexpr uint32_t packed() const { return pack(objectType, sequence, parentType, parentSequence); }
    constexpr bool fitsPacked() const {
        return objectType >= 0 && objectType <= kMaxObjectType && sequence >= 0 && sequence <= kMaxSequence &&
               parentType >= 0 && parentType <= kMaxObjectType && parentSequence >= 0 && parentSequence <= kMaxSequence;
    }
    // The identity of the entity that made this one (a weapon's launcher).
    constexpr EntityId parentId() const { return EntityId(parentType, parentSequence); }
    constexpr bool isNull() const { return objectType == 0 && sequence == 0 && parentType == 0 && parentSequence == 0; }

    // Four ints: parent type, parent sequence, object type, sequence.
    void write(DataStream& stream) const;
    // The identity written by write; a failed stream, or fields that do not fit the packed
    // form, read as no entity.
    static EntityId read(DataStream& stream);

    // The cached packed field takes no part.
    friend constexpr bool operator==(const EntityId& a, const EntityId& b) {
        return a.objectType == b.objectType && a.sequence == b.sequence && a.parentType == b.parentType &&
               a.parentSequence == b.parentSequence;
    }
    friend constexpr bool operator!=(const EntityId& a, const EntityId& b) { return !(a == b); }
};

struct EntityIdHash {
    size_t operator()(const EntityId& id) const { return id.packed(); }
};

// The identity of no entity.
inline constexpr EntityId nullEntityId{};

// The identity of the player's entity; all zero until an entity becomes player-controlled.
extern EntityId playerEntityId;
// The player's aircraft and its cockpit while there is one; the mission unload clears them.
extern CEntity* playerEntity;
extern MCockpit* playerCockpit;
