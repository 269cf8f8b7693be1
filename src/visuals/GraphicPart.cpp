/*
 * The near limit is inside the range, the far limit outside.
 */
#include "visuals/GraphicPart.h"

bool GraphicPart::isVisibleAt(float distance) const { return _near <= distance && distance < _far; }
