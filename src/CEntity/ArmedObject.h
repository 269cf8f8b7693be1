#pragma once
// The entity kind of armed mission objects: a weapon handler and a brain besides the rest.
#include "CEntity/CEntity.h"

class DataStream;

class ArmedObject : public CEntity {
public:
    explicit ArmedObject(const EntityId& description);
    ~ArmedObject() override;

    int init(DataStream& record);
};
