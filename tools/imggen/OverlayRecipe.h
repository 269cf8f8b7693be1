#pragma once
// Overlay recipes (.ovl): plain-text drawing steps in world metres (x east, y north) that make a
// mission's intelligence overlay, an enhanced metafile whose frame covers the whole terrain.
//
//   overlay <path> <terrain width> <terrain height>   starts an overlay (metres)
//   pen <width> <colour> | pen none                  width in metres; 0 is one pixel
//   brush <colour> | brush none
//   font <height> <weight>                           height in metres (it grows with the zoom)
//   textcolour <colour>
//   line <x> <y> <x> <y>...                           a polyline
//   area <x> <y> <x> <y>...                           a closed, filled polygon
//   ring <x> <y> <radius>                            an ellipse round the point
//   box <x0> <y0> <x1> <y1>                          a rectangle
//   text <x> <y> <text...>                           centred on the point
//
// Colours are hexadecimal RRGGBB. Lines starting with "#" are comments. Everything is written
// in units of 20 m: the points in 16-bit records, the shapes and texts in 32-bit ones.
#include <string>
#include <vector>

namespace imggen {

struct Overlay {
    std::string path;  // as written, with backslashes
    std::string bytes;
};

// Parses every overlay of the text; false with a message naming the line on error.
bool runOverlays(const std::string& text, const std::string& sourceName, std::vector<Overlay>& out,
                 std::string& error);

}  // namespace imggen
