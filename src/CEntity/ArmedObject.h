#pragma once
// The entity kind of armed mission objects: a weapon handler and a brain besides the rest.
#include "CEntity/CEntity.h"

class DataStream;

class ArmedObject : public CEntity {
public:
    explicit ArmedObject(const EntityId& description);
    ~ArmedObject() override;

    // Placed from the initial record as UnarmedObject::init; -1 for a record refused.
    int init(DataStream& record);
};
