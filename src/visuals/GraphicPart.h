#pragma once
// The base of graphic objects and their sub-parts: the distance range it is drawn in, its draw
// kind, representation, part code, renderer handle and name.
#include <cfloat>
#include <string>

struct ModelFrame;

class GraphicPart {
public:
    GraphicPart() = default;
    // Inline, so the type's information is in every program that reads a part's frame (the
    // renderer does, without linking the visuals).
    virtual ~GraphicPart() = default;
    // The renderer frame that draws this part (a model's frame, a sub-part's node); null when
    // frameless.
    ModelFrame* frame() const { return _frame; }
    void setFrame(ModelFrame* frame) { _frame = frame; }
    // True when near limit <= distance < far limit.
    bool isVisibleAt(float distance) const;

    float nearDistance() const { return _near; }
    float farDistance() const { return _far; }
    void setRange(float nearDistance, float farDistance) { _near = nearDistance, _far = farDistance; }
    // The four descriptive words: draw kind, representation id, part code, further word.
    const int* partInfo() const { return _info; }
    int drawKind() const { return _info[0]; }
    void setDrawKind(int kind) { _info[0] = kind; }
    int representationId() const { return _info[1]; }
    int partCode() const { return _info[2]; }
    int furtherWord() const { return _info[3]; }
    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }

protected:
    void setInfo(int drawKind, int representationId, int partCode, int further) {
        _info[0] = drawKind, _info[1] = representationId, _info[2] = partCode, _info[3] = further;
    }

private:
    float _near = -1.0f;
    float _far = FLT_MAX;
    int _info[4] = {0, 0, 0, 0};
    ModelFrame* _frame = nullptr;
    std::string _name = "Unknown";
};
