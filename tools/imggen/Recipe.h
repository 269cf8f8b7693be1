#pragma once
// Image recipes (.img): plain-text drawing steps that make the sample textures.
//
//   image <path>... <width> <height>   starts an image written to every path; the extension picks the
//                                      file kind (.bmp 8-bit palettised, .tga 32-bit, .pal 4-4-4-4)
//   picture <path>... <width> <height> the same for a picture that is no texture: any sides
//   fill <colour>
//   gradient vertical|horizontal <colour> <colour>
//   noise <seed> <amount>              adds a repeatable +-amount to red, green and blue
//   detail <seed> <amount> blend|signed   a ground detail texture that tiles (square images):
//                                      blend: white or black with the deviation up to amount as
//                                      alpha; signed: grey 128 +- amount, opaque
//   rect <x> <y> <w> <h> <colour>
//   frame <width> <colour>             a border around the image
//   key <x> <y> <w> <h>                exact cyan: transparent in a bitmap
//   label <x> <y> <scale> <colour> <text...>   the built-in 5 x 7 font, upper case
//   puff <frames> <colour>             a strip of square frames stacked downwards, a soft disc
//                                      that grows and fades; the image height must be frames x width
//   keyed                              pixels under half alpha become exact cyan, the rest opaque
//                                      (a soft picture for a bitmap)
//   hotspot <x> <y>                    the point of a .cur cursor (pixels under half alpha are
//                                      transparent in it)
//   cells <cell width> <scale> <colour> <text...>   one glyph of the built-in font centred in each
//                                      cell of that width, left to right ("_" leaves a cell blank)
//
// Colours are hexadecimal RRGGBB (opaque) or AARRGGBB. Sides must be powers of two. Lines
// starting with "#" are comments.
#include <string>
#include <vector>

#include "ImageWriter.h"

namespace imggen {

struct Recipe {
    std::vector<std::string> paths;  // as written, with backslashes; one kind
    ArgbImage image;
    int hotX = 0, hotY = 0;
};

// Parses and draws every image of the text; false with a message naming the line on error.
bool runRecipes(const std::string& text, const std::string& sourceName, std::vector<Recipe>& out,
                std::string& error);

// Palettised form of an image: its own colours when there are at most 256, else 3-3-2
// levels (which hold exact cyan and black).
IndexedImage toIndexed(const ArgbImage& image);

// The file bytes for the recipe's kind.
bool encodeRecipe(const Recipe& r, std::string& bytes, std::string& error);
// 1 .bmp, 2 .tga, 3 .pal, 4 .cur, else 0.
int kindOf(const std::string& path);

}  // namespace imggen
