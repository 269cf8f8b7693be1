#pragma once
// Translucent screen rectangles and the G-load vision effect. Until they are drawn a rectangle
// is taken and answered, and the vision effect draws nothing.
class CLOverlay {
public:
    // rect: left, top, right, bottom, or null for the whole screen.
    bool drawRectangle(const int* rect, int red, int green, int blue, int alpha, bool useFullViewport);
    // True when something was drawn.
    bool updateGVision(float gLoad, bool draw);
};
