#pragma once
// The entity kind of mission objects without weapons or brain (vehicles, buildings, boats…).
#include "CEntity/CEntity.h"

class DataStream;

class UnarmedObject : public CEntity {
public:
    explicit UnarmedObject(const EntityId& description);
    ~UnarmedObject() override;

    // Places the entity from its initial record: position, attitude (degrees), side, size.
    // -1 (logged, nothing placed) for a record that runs out or is malformed.
    int init(DataStream& record);
};
