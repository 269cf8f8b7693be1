#include "visuals/EntityGraphicObject.h"

#include "CEntity/EntityComponents.h"

// Nothing is placed in a renderer scene yet, so there is nothing to take out.
EntityGraphicObject::~EntityGraphicObject() = default;

namespace {
// Every entity deletes its graphic object through this row.
[[maybe_unused]] const bool graphicObjectRowFilled =
    (entityComponents.graphicObject.destroy = [](EntityGraphicObject* object) { delete object; }, true);
}  // namespace
