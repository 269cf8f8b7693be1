#pragma once
// The next update of a shape, scheduled once for the time at which its entity will have
// travelled the update distance. It finds the entity again through the registry and runs
// only while that entity still has this shape.
#include <cstddef>

#include "CEntity/EntityRef.h"
#include "SimUnit/SimEvent.h"

class MShape;

class MShapeUpdateEvent : public SimEvent {
public:
    MShapeUpdateEvent(const EntityRef& owner, const MShape* shape) : _owner(owner), _shape(shape) {}
    int execute() override;
    SimEvent* clone() const override { return new MShapeUpdateEvent(_owner, _shape); }
    std::string describe() const override { return "File: MShape/MShape.cpp Class: MShapeUpdateEvent"; }
    bool rescheduleFromNow() const override { return false; }

    // Made and dropped for every moving entity many times a second: the blocks are kept for
    // the next one (per thread), so that a settled flight allocates none.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

private:
    EntityRef _owner;
    const MShape* _shape;
};
