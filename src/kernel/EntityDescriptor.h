#pragma once
// An entity's identity, side, name and the descriptive fields of the mission database.
// Building the descriptor registers the entity; destroying it unregisters the entity, so an
// entity is findable exactly while its descriptor exists. The registration lives in this
// header so that the kernel library itself needs nothing of the entity model.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/FormationMembership.h"

class CEntity;

// The text that the text setters treat as "no value".
inline constexpr const char* kNoneText = "[NONE]";

class EntityDescriptor {
public:
    static constexpr int kMaxNameLength = 19;

    EntityDescriptor(CEntity* owner, const EntityId& description) : owner(owner), id(description) {
        formation = new FormationMembership();
        EntityRegistry::add(id, owner);
    }
    virtual ~EntityDescriptor() {
        EntityRegistry::remove(id, owner);
        delete formation;
        delete[] _name;
    }
    EntityDescriptor(const EntityDescriptor&) = delete;
    EntityDescriptor& operator=(const EntityDescriptor&) = delete;

    // A text of 20 characters or more keeps its first 19.
    void setName(const char* text, int length);
    // At most size - 1 characters, always terminated; an unset name gives an empty text.
    void copyName(char* buffer, int size) const;
    // Null until set.
    const char* name() const { return _name; }

    std::string getText1() const { return _text1; }
    std::string getText2() const { return _text2; }
    std::string getText3() const { return _text3; }
    // "[NONE]" in any letter case leaves the text unchanged.
    void setText1(const std::string& text);
    void setText2(const std::string& text);
    void setText3(const std::string& text);

    void setKind(int32_t value) { kind = value; }
    void setFlag(uint8_t value) { designated = value; }
    uint8_t getFlag() const { return designated; }

    const EntityId& getIdentity() const { return id; }
    // Hostile to the other's side; without another, single play's hostile sides 2 and 3.
    bool isEnemyOf(const EntityDescriptor* other) const;
    int32_t getTypeCode() const { return typeCode; }

    CEntity* owner;
    EntityId id;
    int32_t side = 0;
    int32_t typeCode = 0;
    int32_t baseObject = 0;
    FormationMembership* formation = nullptr;
    int32_t kind = 0;
    int32_t groundObject = 0;
    uint8_t tanker = 0;
    uint8_t designated = 0;

private:
    char* _name = nullptr;
    std::string _text3, _text1, _text2;
};

// The game-mode flag of the multiplayer game (every two entities hostile while it is set).
bool isAllOutWarGame();

inline bool isSameIdAndNotSuspended(int32_t a, int32_t b) { return !isAllOutWarGame() && a == b; }
inline bool isOtherIdOrSuspended(int32_t a, int32_t b) { return !isSameIdAndNotSuspended(a, b); }

inline bool EntityDescriptor::isEnemyOf(const EntityDescriptor* other) const {
    if (other) return isOtherIdOrSuspended(side, other->side);
    return side == 2 || side == 3;
}
