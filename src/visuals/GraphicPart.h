#pragma once
// The base of graphic objects and their sub-parts.

struct ModelFrame;

class GraphicPart {
public:
    // Inline, so the type's information is in every program that reads a part's frame (the
    // renderer does, without linking the visuals).
    virtual ~GraphicPart() = default;
    // The renderer frame that draws this part; null until the visuals bind one.
    ModelFrame* frame() const { return _frame; }
    void setFrame(ModelFrame* frame) { _frame = frame; }
    // True when near limit <= distance < far limit ([Cull] "SubpartNearDistance",
    // "SubpartFarDistance" of the entity visual settings).
    bool isVisibleAt(float distance) const;

private:
    ModelFrame* _frame = nullptr;
};
