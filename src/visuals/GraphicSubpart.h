#pragma once
// A movable part of a model (a control surface, a gear leg, a rotor): its node, where it pivots
// in the model frame and the attitude it rests at.
#include "kernel/EulerAngles.h"
#include "kernel/Vec3.h"
#include "visuals/GraphicPart.h"

class GraphicObject;

class GraphicSubpart : public GraphicPart {
public:
    // Range, draw kind, representation and further word come from the owner.
    GraphicSubpart(const GraphicObject& owner, int code, ModelFrame* node);

    int code() const { return partCode(); }
    Vec3 pivot;
    EulerAngles attitude;
    // 1 active, 0 hidden.
    int state = 1;
};

// The kind of sub-part a model builds from its nodes; it adds nothing to its base.
class ModelNodeSubpart : public GraphicSubpart {
public:
    using GraphicSubpart::GraphicSubpart;
};
