#include "visuals/GraphicPart.h"

#include "CEntity/EntityVisualSettings.h"

bool GraphicPart::isVisibleAt(float distance) const {
    return EntityVisualSettings::subpartNearDistance() <= distance && distance < EntityVisualSettings::subpartFarDistance();
}
