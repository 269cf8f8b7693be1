#pragma once
// The base of graphic objects and their sub-parts.

class GraphicPart {
public:
    virtual ~GraphicPart();
    // True when near limit <= distance < far limit ([Cull] "SubpartNearDistance",
    // "SubpartFarDistance" of the entity visual settings).
    bool isVisibleAt(float distance) const;
};
