#include "visuals/EntityGraphicObject.h"

// Nothing is placed in a renderer scene yet, so there is nothing to take out.
EntityGraphicObject::~EntityGraphicObject() = default;
