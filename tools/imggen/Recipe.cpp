/*
 * Paints images from text recipes and encodes them for the renderer. runRecipes starts an image at
 * each header line and passes the steps below it to draw, which changes the pixels in place, so
 * each step works on what the earlier ones left. encodeRecipe then picks the encoder from the
 * first path's extension, going through toIndexed for the palettised bitmap. The random steps take
 * their numbers from a small generator seeded by the recipe, so the same text gives the same
 * picture, as long as the order of the draws is kept.
 */
#include "Recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "platform/crt.h"

namespace imggen {

namespace {

// 5 x 7 glyphs, one row per string, "#" lit.
struct Glyph {
    char c;
    const char* rows[7];
};
const Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
};

// Lower case shares the capitals' glyphs. A character without a glyph, such as a space, gives
// nullptr, which the text steps treat as a gap.
const Glyph* glyph(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

// Six digits mean an opaque colour, so "FF8000" becomes 0xFFFF8000; eight digits put the alpha
// first, so "80FFFFFF" is white at about half alpha.
bool parseColour(const std::string& s, uint32_t& out) {
    if (s.size() != 6 && s.size() != 8) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (!end || *end) return false;
    out = uint32_t(v);
    if (s.size() == 6) out |= 0xFF000000u;
    return true;
}

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

uint32_t lerp(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float(a >> shift & 0xFF), cb = float(b >> shift & 0xFF);
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Clips to the image, so the shape steps may run over the edges without checks of their own. It
// overwrites and never blends.
void put(ArgbImage& img, int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    img.pixels[size_t(y) * img.width + x] = c;
}

void rect(ArgbImage& img, int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) put(img, i, j, c);
}

// Steps of a classic C generator, so the noise is the same everywhere.
struct Lcg {
    uint32_t state;
    // The state wraps at 32 bits by design, and the result is 15 bits, 0..32767. The upper bits
    // are used because the low ones of such a generator repeat after short periods. Seed 0 steps
    // to 12345, whose upper bits are 0, so its first number is 0.
    int next() {
        state = state * 1103515245u + 12345u;
        return int(state >> 16 & 0x7FFF);
    }
};

// Runs one step on the image. Each step checks its parameters before it touches a pixel, so a
// failed one leaves the image as it was and puts the reason in why.
bool draw(ArgbImage& img, const std::string& op, std::istringstream& in, std::string& why) {
    std::string a, b;
    uint32_t c1 = 0, c2 = 0;
    if (op == "fill") {
        if (!(in >> a) || !parseColour(a, c1)) return why = "fill needs a colour", false;
        std::fill(img.pixels.begin(), img.pixels.end(), c1);
    } else if (op == "gradient") {
        std::string dir;
        if (!(in >> dir >> a >> b) || !parseColour(a, c1) || !parseColour(b, c2) ||
            (dir != "vertical" && dir != "horizontal"))
            return why = "gradient needs vertical|horizontal and two colours", false;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int n = dir == "vertical" ? img.height : img.width;
                // Dividing by n - 1 makes the last row or column exactly the second colour: five
                // rows get t = 0, 0.25, 0.5, 0.75 and 1. A side of one pixel would divide by zero,
                // so it takes the first colour.
                const float t = n > 1 ? float(dir == "vertical" ? y : x) / float(n - 1) : 0.0f;
                put(img, x, y, lerp(c1, c2, t));
            }
    } else if (op == "noise") {
        uint32_t seed = 0;
        int amount = 0;
        if (!(in >> seed >> amount) || amount < 0 || amount > 255) return why = "noise needs a seed and 0..255", false;
        Lcg g{seed};
        for (uint32_t& p : img.pixels) {
            // One offset serves all three channels, so the noise changes brightness and leaves the
            // alpha alone. An amount of 10 draws from 21 values, -10 to 10; the clamp below stops
            // a channel from wrapping round.
            const int d = amount ? g.next() % (2 * amount + 1) - amount : 0;
            uint32_t out = p & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8)
                out |= uint32_t(std::clamp(int(p >> shift & 0xFF) + d, 0, 255)) << shift;
            p = out;
        }
    } else if (op == "detail") {
        // A ground detail texture that tiles: value noise of periods from half the image's side
        // down to 4 pixels. "blend" draws it as white or black with the deviation as alpha, for a
        // copy alpha-blended over the ground; "signed" as grey round 128, for adding signed.
        uint32_t seed = 0;
        int amount = 0;
        std::string style;
        if (!(in >> seed >> amount >> style) || amount < 0 || amount > 255 || (style != "blend" && style != "signed"))
            return why = "detail needs a seed, 0..255 and blend|signed", false;
        if (img.width != img.height || img.width < 4) return why = "detail needs a square image", false;
        const int n = img.width;
        std::vector<float> sum(size_t(n) * n, 0.0f);
        float weights = 0.0f, weight = 1.0f;
        Lcg g{seed};
        // A period of the whole side is one lattice value, the same everywhere: it only shifted
        // the grain, and the texture came out all lighter grain.
        for (int period = n / 2; period >= 4; period /= 2, weight *= 0.7f) {
            const int cells = n / period;
            std::vector<float> lattice(size_t(cells) * cells);
            // Maps 0..32767 onto -1..1, as 32767 / 16383.5 is exactly 2.
            for (float& v : lattice) v = float(g.next()) / 16383.5f - 1.0f;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const float fx = float(x) / float(period), fy = float(y) / float(period);
                    const int i = int(fx), j = int(fy);
                    float u = fx - float(i), v = fy - float(j);
                    // Eases the position inside the cell so that the slope is zero at the lattice
                    // points; plain linear blending would show the cell borders as creases. A
                    // position of 0.25 becomes 0.15625.
                    u = u * u * (3 - 2 * u), v = v * v * (3 - 2 * v);
                    // The wrap makes the texture tile: the neighbour right of or below the last
                    // cell is the first one again.
                    auto at = [&](int a, int b) { return lattice[size_t(b % cells) * cells + size_t(a % cells)]; };
                    const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * u;
                    const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * u;
                    sum[size_t(y) * n + size_t(x)] += weight * (top + (bottom - top) * v);
                }
            weights += weight;
        }
        // With its mean taken off, the grain lightens and darkens about equally and doesn't shift
        // the tone of the ground as a whole.
        double mean = 0.0;
        for (const float v : sum) mean += v;
        mean /= double(sum.size());
        // The renderer keeps 4 bits of a texture's alpha (4-4-4-4) and 5 or 6 of an opaque one's
        // grey: rounded to those steps each texel alone, the grain fell into flat plateaus with
        // stepped rims, large patches right under a low camera. The rounding error goes on to the
        // texels after (Floyd-Steinberg), so that every small area keeps its mean; a little jitter
        // in where each texel rounds keeps that from drawing rows of dots where the grain is faint.
        const float step = style == "blend" ? 17.0f : 8.0f;
        // Rounding error waiting for each texel. The loops must go left to right and top to
        // bottom, since a texel passes its error only to ones not yet rounded.
        std::vector<float> carry(size_t(n) * n, 0.0f);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const size_t k = size_t(y) * n + size_t(x);
                // The division by the summed weights scales the layers to a common range, the
                // doubling strengthens the contrast, and the clamp catches the peaks.
                const float d = std::clamp(2.0f * (sum[k] - float(mean)) / weights, -1.0f, 1.0f);
                // Blended over the sample's sandy ground (about 150 of 255), black moves it
                // further than white at the same alpha: the darker grain takes less, so the
                // ground keeps its tone.
                const float wanted = style == "blend" ? d * (d > 0 ? 1.15f : 0.85f) * float(amount) : d * float(amount);
                const float limit = style == "blend" ? 255.0f : 127.0f;
                const float jitter = float(g.next()) / 32767.0f - 0.5f;
                // Take step 8, wanted 20, no carry and jitter 0.3: 2.5 + 0.3 rounds to 3, so got
                // is 24 and the error is -4. Of that, -1.75 goes to the texel on the right and
                // -1.25 to the one below. The error is measured without the jitter, so what the
                // jitter shifts is paid back as well.
                const float got = std::clamp(std::round((wanted + carry[k]) / step + jitter) * step, -limit, limit);
                const float error = wanted + carry[k] - got;
                // Shares that would fall outside the image are dropped; without these tests k + 1
                // would carry the error of the last column into the next row.
                if (x + 1 < n) carry[k + 1] += error * 7.0f / 16.0f;
                if (y + 1 < n) {
                    if (x > 0) carry[k + n - 1] += error * 3.0f / 16.0f;
                    carry[k + n] += error * 5.0f / 16.0f;
                    if (x + 1 < n) carry[k + n + 1] += error * 1.0f / 16.0f;
                }
                if (style == "blend") {
                    // The sign picks the colour and the size becomes the alpha: -34 is black at
                    // alpha 34, 34 is white at the same alpha.
                    const uint32_t a = uint32_t(std::fabs(got));
                    img.pixels[k] = a << 24 | (got > 0 ? 0x00FFFFFFu : 0u);
                } else {
                    const uint32_t grey = uint32_t(std::clamp(128L + std::lround(got), 0L, 255L));
                    img.pixels[k] = 0xFF000000u | grey << 16 | grey << 8 | grey;
                }
            }
    } else if (op == "rect" || op == "key") {
        int x, y, w, h;
        if (!(in >> x >> y >> w >> h)) return why = op + " needs x y w h", false;
        if (op == "rect" && (!(in >> a) || !parseColour(a, c1))) return why = "rect needs a colour", false;
        // The key is the same opaque cyan that "keyed" writes, so both steps mark transparency
        // alike.
        rect(img, x, y, w, h, op == "key" ? 0xFF00FFFFu : c1);
    } else if (op == "frame") {
        int w;
        if (!(in >> w >> a) || w < 0 || !parseColour(a, c1)) return why = "frame needs a width and a colour", false;
        // The strips overlap in the corners, which does no harm because the pixels are overwritten
        // and not blended, even with a colour that has alpha.
        rect(img, 0, 0, img.width, w, c1);
        rect(img, 0, img.height - w, img.width, w, c1);
        rect(img, 0, 0, w, img.height, c1);
        rect(img, img.width - w, 0, w, img.height, c1);
    } else if (op == "label") {
        int x, y, scale;
        if (!(in >> x >> y >> scale >> a) || scale < 1 || scale > 16 || !parseColour(a, c1))
            return why = "label needs x y scale colour text", false;
        std::string text;
        // Takes the rest of the line, so a label may hold spaces; only the blanks before its first
        // word are dropped.
        std::getline(in, text);
        const size_t start = text.find_first_not_of(' ');
        text = start == std::string::npos ? "" : text.substr(start);
        for (char ch : text) {
            if (const Glyph* g = glyph(ch))
                for (int r = 0; r < 7; ++r)
                    for (int col = 0; col < 5; ++col)
                        if (g->rows[r][col] == '#') rect(img, x + col * scale, y + r * scale, scale, scale, c1);
            // Five columns and one of gap, times the scale: at scale 2 each character takes 12
            // pixels. Characters without a glyph advance too, which is how a space gets its width.
            x += 6 * scale;
        }
    } else if (op == "cells") {
        int cell, scale;
        if (!(in >> cell >> scale >> a) || cell < 1 || scale < 1 || scale > 16 || !parseColour(a, c1))
            return why = "cells needs a cell width, a scale, a colour and text", false;
        std::string text;
        in >> text;
        // Centres the 5 x 7 glyph in its cell and in the image's height: a cell of 16 at scale 2
        // leaves 3 pixels on the left, and a height of 16 leaves 1 on top. The text is a single
        // word, whose character i goes to cell i; an unknown one leaves its cell empty.
        const int x0 = (cell - 5 * scale) / 2, y0 = (img.height - 7 * scale) / 2;
        for (size_t i = 0; i < text.size(); ++i)
            if (const Glyph* g = glyph(text[i]))
                for (int r = 0; r < 7; ++r)
                    for (int col = 0; col < 5; ++col)
                        if (g->rows[r][col] == '#')
                            rect(img, int(i) * cell + x0 + col * scale, y0 + r * scale, scale, scale, c1);
    } else if (op == "puff") {
        int frames;
        if (!(in >> frames >> a) || frames < 1 || frames > 29 || !parseColour(a, c1))
            return why = "puff needs 1..29 frames and a colour", false;
        const int side = img.width;
        // The frames are squares stacked from the top down, so the sides must fit exactly. In an
        // "image", whose sides are powers of two, the number of frames must therefore be one as
        // well.
        if (img.height != side * frames) return why = "puff needs height = frames x width", false;
        for (int f = 0; f < frames; ++f) {
            // The puff swells while it thins out. With ten frames, grow runs from 0.5 to 0.95 and
            // fade from 1 to 0.28. As grow never passes 0.95, the disc stays inside its frame and
            // doesn't touch the next one.
            const float grow = 0.45f + 0.5f * float(f + 1) / float(frames);
            const float fade = 1.0f - 0.8f * float(f) / float(frames);
            const float r = 0.5f * float(side) * grow, cx = 0.5f * float(side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cx) / r;
                    const float alpha = d >= 1.0f ? 0.0f : (1.0f - d * d) * fade * float(c1 >> 24) / 255.0f;
                    // The colour is written even where the alpha is 0, so filtering at the rim
                    // doesn't mix in the image's earlier colour.
                    put(img, x, f * side + y, uint32_t(std::lround(alpha * 255.0f)) << 24 | (c1 & 0xFFFFFF));
                }
        }
    } else if (op == "cumulus") {
        // One cumulus heap: rounded lobes that rise from a flatter base, their edges frayed by
        // noise, lit white on top and a soft grey underneath. A puff of clouds draws five of
        // these side by side, so a plain disc read as a row of grey balls.
        uint32_t seed = 0;
        if (!(in >> seed)) return why = "cumulus needs a seed", false;
        // Position and size of the lobes and then the noise all draw from this one generator, so
        // adding, dropping or reordering a draw changes the cloud of every seed.
        Lcg g{seed};
        const float side = float(img.width);
        struct Lobe {
            float x, y, r;
        };
        std::vector<Lobe> lobes;
        // A base row of wide lobes, a middle row and a crown, each placed with some jitter.
        const float rows[3][3] = {{0.68f, 0.19f, 5}, {0.52f, 0.17f, 3}, {0.36f, 0.15f, 2}};
        for (const auto& row : rows) {
            const int n = int(row[2]);
            for (int i = 0; i < n; ++i) {
                // The address difference is the row's index, so the rows narrow upwards: 0.62,
                // 0.50 and 0.38 of the side. The base row's centres run from about 0.25 to 0.75
                // before the jitter of up to 0.02.
                const float spread = 0.62f - 0.12f * float(&row - rows);
                const float x = 0.5f + spread * ((float(i) + 0.5f) / float(n) - 0.5f) + 0.04f * (float(g.next() % 100) / 100.0f - 0.5f);
                const float y = row[0] + 0.05f * (float(g.next() % 100) / 100.0f - 0.5f);
                lobes.push_back({x * side, y * side, row[1] * side * (0.85f + 0.3f * float(g.next() % 100) / 100.0f)});
            }
        }
        // Eight points a side bound seven cells. This noise has no wrap, unlike that of "clouds",
        // since a single heap needn't tile.
        float lattice[8][8];
        for (auto& r : lattice)
            for (float& v : r) v = float(g.next()) / 32767.0f;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                float cover = 0;
                for (const Lobe& l : lobes) {
                    const float d = std::hypot(px - l.x, py - l.y) / l.r;
                    // Cover is 1 at a lobe's centre and 0 at its rim. Taking the largest and not
                    // the sum keeps the lobes' round outlines where they overlap.
                    cover = std::max(cover, 1.0f - d);
                }
                // The underside fades out, so the five heaps of a puff blend where they overlap.
                const float b = std::clamp((0.9f * side - py) / (0.25f * side), 0.0f, 1.0f);
                // Full down to 0.65 of the side and gone at 0.9, with the ramp between them eased
                // at both ends.
                const float base = b * b * (3.0f - 2.0f * b);
                const float fx = px / side * 7.0f, fy = py / side * 7.0f;
                // Holds the index at 6 so that the + 1 below stays within the last lattice point,
                // 7.
                const int ix = std::min(int(fx), 6), iy = std::min(int(fy), 6);
                const float tx = fx - float(ix), ty = fy - float(iy);
                const float top = lattice[iy][ix] + (lattice[iy][ix + 1] - lattice[iy][ix]) * tx;
                const float bottom = lattice[iy + 1][ix] + (lattice[iy + 1][ix + 1] - lattice[iy + 1][ix]) * tx;
                const float noise = top + (bottom - top) * ty;
                // With average noise a pixel is solid from a cover of 0.5, as 0.5 * 2.2 - 0.1 = 1.
                // The noise moves that by at most 0.225 either way, which frays the rim but leaves
                // the core solid.
                const float a = std::clamp((cover * 2.2f - 0.1f + 0.45f * (noise - 0.5f)) * base, 0.0f, 1.0f);
                // Light from above: white crowns, a grey of about 0.85 at the base.
                const float shade = std::clamp(1.0f - 0.25f * (py / side - 0.3f), 0.85f, 1.0f);
                const uint32_t v = uint32_t(std::lround(shade * 255.0f));
                // Scaling by 235 and not 255 leaves even the core slightly see-through, at about
                // 92 per cent.
                put(img, x, y, uint32_t(std::lround(a * 235.0f)) << 24 | v << 16 | v << 8 | v);
            }
    } else if (op == "flare") {
        // A lens-flare strip of four frames: the sun's disc, a wide halo, four ghosts (one disc
        // or ring per quarter, each drawn on its own) and a ring.
        if (!(in >> a) || !parseColour(a, c1)) return why = "flare needs a colour", false;
        const int side = img.width;
        if (img.height != side * 4) return why = "flare needs height = 4 x width", false;
        // A soft ring: 1 at distance `at`, falling to about 0.37 at `width` to either side.
        auto ring = [](float d, float at, float width) { return std::exp(-(d - at) * (d - at) / (width * width)); };
        for (int f = 0; f < 4; ++f)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f, half = 0.5f * float(side);
                    // Distance is 0 in the middle of a frame, 1 at the middle of its edges and
                    // about 1.41 in the corners, so alpha has to reach or be cut to 0 at 1 to keep
                    // the shape round.
                    const float d = std::hypot(px - half, py - half) / half;
                    float alpha = 0;
                    // The disc is solid out to about 0.29 of the radius, where 1.4 * (1 - d) drops
                    // below 1, and then fades to nothing at the rim.
                    if (f == 0) alpha = std::clamp(1.4f * (1.0f - d), 0.0f, 1.0f);
                    else if (f == 1) alpha = d < 1.0f ? 0.45f * (1.0f - d) * (1.0f - d) : 0.0f;
                    else if (f == 3) alpha = d < 1.0f ? 0.5f * ring(d, 0.8f, 0.1f) : 0.0f;
                    else {
                        const int q = (px >= half ? 1 : 0) + (py >= half ? 2 : 0);
                        // Folds the pixel into its own quarter and measures from that quarter's
                        // centre. With a side of 64, px = 40.5 lies in the right half and becomes
                        // 8.5 - 16 = -7.5.
                        const float qx = std::fmod(px, half) - half / 2, qy = std::fmod(py, half) - half / 2;
                        const float e = std::hypot(qx, qy) / (half / 2);
                        if (e < 1.0f) {
                            if (q == 0) alpha = 0.5f * (1.0f - e * e);
                            else if (q == 1) alpha = 0.55f * ring(e, 0.75f, 0.12f);
                            else if (q == 2) alpha = 0.35f * (1.0f - e);
                            else alpha = 0.4f * ring(e, 0.6f, 0.2f);
                        }
                    }
                    alpha *= float(c1 >> 24) / 255.0f;
                    put(img, x, f * side + y, uint32_t(std::lround(alpha * 255.0f)) << 24 | (c1 & 0xFFFFFF));
                }
    } else if (op == "clouds") {
        // Alpha from tiling value noise (periods 4, 8 and 16 cells across): clouds that cover
        // about `cover` of the picture, their edges soft. The colour stays.
        uint32_t seed = 0;
        float cover = 0;
        if (!(in >> seed >> cover) || cover < 0 || cover > 1) return why = "clouds needs a seed and a cover 0..1", false;
        Lcg g{seed};
        // Sized for the finest layer: the others use only their first 4 x 4 and 8 x 8 points. All
        // are filled regardless, so each layer starts at a fixed place in the random sequence.
        float lattice[3][16][16];
        for (auto& octave : lattice)
            for (auto& row : octave)
                for (float& v : row) v = float(g.next()) / 32767.0f;
        auto smooth = [](float t) { return t * t * (3 - 2 * t); };
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                float n = 0, weight = 0.5f, total = 0;
                for (int o = 0; o < 3; ++o) {
                    const int cells = 4 << o;
                    const float fx = float(x) / float(img.width) * float(cells),
                                fy = float(y) / float(img.height) * float(cells);
                    const int x0 = int(fx) % cells, y0 = int(fy) % cells;
                    // The wrap joins the last cell to the first one, so that the clouds tile in
                    // both directions.
                    const int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
                    const float tx = smooth(fx - std::floor(fx)), ty = smooth(fy - std::floor(fy));
                    const float top = lattice[o][y0][x0] + (lattice[o][y0][x1] - lattice[o][y0][x0]) * tx;
                    const float bottom = lattice[o][y1][x0] + (lattice[o][y1][x1] - lattice[o][y1][x0]) * tx;
                    n += weight * (top + (bottom - top) * ty);
                    total += weight;
                    weight *= 0.5f;
                }
                // The weights add up to 0.5 + 0.25 + 0.125 = 0.875; dividing by that brings n back
                // to 0..1.
                n /= total;
                // More cover lowers the threshold, from 0.9 at cover 0 to 0.1 at cover 1. At 0.5
                // the alpha starts at n = 0.5 and is full at n = 0.75; the factor 4 sets how soft
                // the edges are.
                const float a = std::clamp((n - (1.0f - cover) * 0.8f - 0.1f) * 4.0f, 0.0f, 1.0f);
                uint32_t& p = img.pixels[size_t(y) * size_t(img.width) + size_t(x)];
                // Replaces the alpha and keeps the colour, so a "fill" or "gradient" has to come
                // before this step, as either would overwrite the alpha.
                p = (p & 0xFFFFFFu) | uint32_t(std::lround(a * 255.0f)) << 24;
            }
    } else if (op == "keyed") {
        // A bitmap has no alpha: the faint part of a soft picture becomes the transparent key.
        for (uint32_t& p : img.pixels) p = (p >> 24) < 0x80 ? 0xFF00FFFFu : (p | 0xFF000000u);
    } else {
        return why = "unknown step \"" + op + "\"", false;
    }
    return true;
}

}  // namespace

// The numbers are matched by the switch in encodeRecipe, so a new kind has to be added in both.
// Case doesn't matter, and 0 means no extension or an unknown one.
int kindOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string ext = path.substr(dot);
    // The rank insignia's ".bm1" is a plain device-independent bitmap under its own extension.
    if (plat::crt::stricmp(ext.c_str(), ".bmp") == 0 || plat::crt::stricmp(ext.c_str(), ".bm1") == 0) return 1;
    if (plat::crt::stricmp(ext.c_str(), ".tga") == 0) return 2;
    if (plat::crt::stricmp(ext.c_str(), ".pal") == 0) return 3;
    if (plat::crt::stricmp(ext.c_str(), ".cur") == 0) return 4;
    return 0;
}

// Stops at the first bad line. Images read before it stay in out, including the one that was being
// drawn.
bool runRecipes(const std::string& text, const std::string& sourceName, std::vector<Recipe>& out,
                std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    Recipe* current = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string op;
        if (!(in >> op) || op[0] == '#') continue;
        std::string why;
        if (op == "image" || op == "picture") {
            Recipe r;
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            int w = 0, h = 0;
            if (words.size() >= 3) {
                // The last two words are the size and everything before them is a path: "image
                // a.bmp b.bmp 64 32" gives two paths. atoi returns 0 for a word that isn't a
                // number, and the checks on the sides reject that.
                w = std::atoi(words[words.size() - 2].c_str());
                h = std::atoi(words.back().c_str());
                r.paths.assign(words.begin(), words.end() - 2);
            }
            const int kind = r.paths.empty() ? 0 : kindOf(r.paths[0]);
            bool sameKind = kind != 0;
            // A recipe is encoded once, by the kind of its first path, so all its paths must
            // agree.
            for (const std::string& p : r.paths) sameKind = sameKind && kindOf(p) == kind;
            if (words.size() < 3) {
                why = "image needs a path, a width and a height";
            } else if (!sameKind) {
                why = "every image path must end in .bmp, .tga, .pal or .cur, all the same";
            } else if (op == "image" && (!isPowerOfTwo(w) || !isPowerOfTwo(h) || w > 4096 || h > 4096)) {
                why = "sides must be powers of two up to 4096";
            } else if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
                why = "sides must be 1 to 4096";
            } else {
                r.image.width = w, r.image.height = h;
                // A new image starts as opaque black.
                r.image.pixels.assign(size_t(w) * h, 0xFF000000u);
                out.push_back(std::move(r));
                // push_back may move the vector's elements, so the pointer is taken afresh after
                // each one; it would dangle if anything else grew out in between.
                current = &out.back();
                continue;
            }
        } else if (!current) {
            why = "a step before the first image";
        } else if (op == "hotspot") {
            if (in >> current->hotX >> current->hotY && current->hotX >= 0 && current->hotY >= 0 &&
                current->hotX < current->image.width && current->hotY < current->image.height)
                continue;
            why = "hotspot needs x y inside the image";
        } else if (draw(current->image, op, in, why)) {
            continue;
        }
        // Good lines have left through a continue by now, so why holds a reason here.
        error = sourceName + ":" + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

// Keeps the exact colours when there are at most 256 of them and otherwise falls back on a fixed
// 3-3-2 palette. Alpha is ignored: pixels that differ only there share an entry.
IndexedImage toIndexed(const ArgbImage& image) {
    IndexedImage out;
    out.width = image.width, out.height = image.height;
    out.pixels.resize(image.pixels.size());
    std::map<uint32_t, uint8_t> colours;
    for (uint32_t p : image.pixels) {
        colours.emplace(p & 0xFFFFFF, 0);
        // The 257th colour settles the choice, so the rest of a large image needn't be gathered.
        if (colours.size() > 256) break;
    }
    if (colours.size() <= 256) {
        // The map is sorted by RGB value, so the palette's order doesn't depend on where the
        // colours lie in the image. Entries left over stay black.
        int i = 0;
        for (auto& [rgb, index] : colours) {
            index = uint8_t(i);
            out.palette[size_t(i++)] = Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
        }
        for (size_t k = 0; k < image.pixels.size(); ++k) out.pixels[k] = colours[image.pixels[k] & 0xFFFFFF];
        return out;
    }
    for (int i = 0; i < 256; ++i)
        out.palette[size_t(i)] = Rgb{uint8_t((i >> 5) * 255 / 7), uint8_t((i >> 2 & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3)};
    for (size_t k = 0; k < image.pixels.size(); ++k) {
        const uint32_t p = image.pixels[k];
        // Rounds to the nearest level: a grey of 128 gives r = 4, g = 4 and b = 2, so the index is
        // 128 + 16 + 2 = 146. The bits must be packed as the palette above unpacks them; entry 146
        // there is 145, 145, 170.
        const int r = int(std::lround(double(p >> 16 & 0xFF) * 7 / 255)), g = int(std::lround(double(p >> 8 & 0xFF) * 7 / 255)),
                  b = int(std::lround(double(p & 0xFF) * 3 / 255));
        out.pixels[k] = uint8_t(r << 5 | g << 2 | b);
    }
    return out;
}

// Sets bytes on success and error on failure, leaving the other untouched. The hot spot matters
// for cursors alone.
bool encodeRecipe(const Recipe& r, std::string& bytes, std::string& error) {
    switch (r.paths.empty() ? 0 : kindOf(r.paths[0])) {
        case 1: bytes = encodeBmp8(toIndexed(r.image)); return true;
        case 2: bytes = encodeTga32(r.image); return true;
        case 3: bytes = encodePal(r.image); return true;
        case 4: bytes = encodeCur32(r.image, r.hotX, r.hotY); return true;
        default: error = "an image without a known kind"; return false;
    }
}

}  // namespace imggen
