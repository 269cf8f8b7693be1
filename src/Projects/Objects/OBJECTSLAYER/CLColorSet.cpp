/*
 * Turns a time of day and a view heading into six RGB colours. The constructor unpacks a fixed
 * table into keyframes, and getColorSetColors interpolates between the two around the requested
 * minute, keeping the result in _last so that repeated calls for one minute skip that work. The
 * horizon colour is blended afresh on each call, because the heading and the sun azimuth are not
 * part of that cached result.
 */
#include "Projects/Objects/OBJECTSLAYER/CLColorSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

struct Row {
    int hours, minutes;
    // Columns 0 to 4 are handed out after interpolation; 5, 6 and 7 are the horizon towards the
    // sun, at right angles to it and opposite it.
    uint8_t c[8][3];
};

// Rows must stay in rising time order, because the clamp and the keyframe search both depend on
// it.
const Row kRows[14] = {
    {2, 0, {{0, 0, 0}, {0, 25, 38}, {22, 22, 22}, {7, 6, 19}, {105, 105, 105}, {0, 0, 37}, {0, 0, 35}, {0, 0, 32}}},
    {5, 0, {{250, 40, 0}, {1, 51, 78}, {45, 45, 45}, {15, 13, 38}, {210, 210, 210}, {0, 0, 75}, {0, 0, 70}, {0, 0, 65}}},
    {5, 30, {{250, 200, 143}, {243, 103, 10}, {88, 68, 22}, {126, 83, 179}, {252, 252, 252}, {232, 133, 60}, {98, 64, 189}, {81, 60, 95}}},
    {6, 10, {{255, 235, 190}, {252, 236, 182}, {185, 163, 111}, {146, 176, 205}, {252, 252, 252}, {238, 167, 107}, {136, 152, 217}, {151, 143, 177}}},
    {6, 30, {{255, 245, 210}, {253, 243, 208}, {180, 161, 117}, {145, 171, 210}, {252, 252, 252}, {248, 219, 190}, {165, 164, 221}, {147, 150, 174}}},
    {7, 0, {{255, 255, 225}, {254, 245, 218}, {173, 158, 126}, {159, 186, 213}, {251, 251, 251}, {249, 234, 202}, {140, 160, 225}, {160, 150, 185}}},
    {12, 0, {{255, 255, 255}, {252, 255, 221}, {216, 214, 186}, {51, 189, 255}, {255, 255, 255}, {250, 250, 250}, {235, 235, 235}, {221, 221, 221}}},
    {15, 30, {{255, 255, 240}, {254, 228, 188}, {189, 181, 144}, {50, 144, 203}, {249, 249, 249}, {245, 231, 216}, {228, 218, 229}, {190, 192, 199}}},
    {16, 0, {{255, 255, 225}, {254, 224, 183}, {187, 178, 141}, {50, 137, 196}, {249, 249, 249}, {248, 235, 222}, {227, 215, 228}, {186, 188, 196}}},
    {17, 0, {{255, 255, 210}, {255, 217, 174}, {182, 171, 135}, {49, 124, 181}, {250, 250, 250}, {235, 202, 169}, {225, 210, 227}, {177, 179, 190}}},
    {17, 30, {{255, 210, 140}, {255, 144, 41}, {169, 161, 131}, {8, 66, 113}, {251, 251, 251}, {255, 138, 60}, {160, 112, 167}, {55, 56, 77}}},
    {18, 0, {{255, 190, 110}, {181, 97, 4}, {50, 38, 1}, {0, 43, 85}, {254, 241, 241}, {252, 102, 37}, {175, 65, 46}, {22, 23, 48}}},
    {19, 0, {{240, 40, 0}, {1, 51, 78}, {45, 45, 45}, {15, 13, 38}, {210, 210, 210}, {0, 0, 75}, {0, 0, 70}, {0, 0, 65}}},
    {22, 0, {{0, 0, 0}, {0, 25, 38}, {22, 22, 22}, {7, 6, 19}, {105, 105, 105}, {0, 0, 37}, {0, 0, 35}, {0, 0, 32}}},
};

// Callers pass blends of two bytes with weights from 0 to 1, so the rounded value fits a byte.
uint8_t roundHalfUp(double v) { return uint8_t(std::floor(v + 0.5)); }

int wrap360(int deg) {
    // The remainder keeps the sign of deg: -30 stays -30 here and becomes 330 on the next line.
    deg %= 360;
    return deg < 0 ? deg + 360 : deg;
}

}  // namespace

CLColorSet::CLColorSet(const std::string& fileName) : _fileName(fileName) {
    _keys.resize(14);
    for (int i = 0; i < 14; ++i) {
        _keys[size_t(i)].minutes = kRows[i].hours * 60 + kRows[i].minutes;
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 3; ++k) _keys[size_t(i)].colours[c][k] = kRows[i].c[c][k];
    }
    _last = _keys.front();
}

void CLColorSet::setSunAzimuth(int degrees) { _sunAzimuth = wrap360(degrees); }

void CLColorSet::getColorSetColors(int t, int heading, uint8_t out[6][3]) {
    if (_keys.empty()) return;
    // Times before 2:00 or after 22:00 take the end rows. The clamp also guarantees that the
    // search stops inside the table and that k1 is at least 1 when two rows are blended.
    t = std::max(_keys.front().minutes, std::min(t, _keys.back().minutes));
    if (t != _last.minutes) {
        size_t k1 = 0;
        while (_keys[k1].minutes < t) ++k1;
        if (_keys[k1].minutes == t) {
            _last = _keys[k1];
        } else {
            const Keyframe& a = _keys[k1 - 1];
            const Keyframe& b = _keys[k1];
            // This is the weight of the earlier row. At 5:15, between 5:00 and 5:30, it is 15 / 30
            // = 0.5, so a green of 40 and one of 200 give 120.
            const double w = double(b.minutes - t) / double(b.minutes - a.minutes);
            _last.minutes = t;
            for (int c = 0; c < 8; ++c)
                for (int k = 0; k < 3; ++k) _last.colours[c][k] = roundHalfUp(w * a.colours[c][k] + (1 - w) * b.colours[c][k]);
        }
    }
    for (int c = 0; c < 5; ++c)
        for (int k = 0; k < 3; ++k) out[c][k] = _last.colours[c][k];
    int e = std::abs(wrap360(heading) - _sunAzimuth);
    // Takes the shorter way round: heading 350 with the sun at 10 differs by 340, which becomes
    // 20.
    if (e > 180) e = 360 - e;
    for (int k = 0; k < 3; ++k) {
        double v;
        if (e < 90) {
            const double x = (90.0 - e) / 90.0;
            v = x * _last.colours[5][k] + (1 - x) * _last.colours[6][k];
        } else {
            // At exactly 90 degrees x is 1, which gives pure colour 6, so the two halves meet
            // without a step.
            const double x = (180.0 - e) / 90.0;
            v = x * _last.colours[6][k] + (1 - x) * _last.colours[7][k];
        }
        out[5][k] = roundHalfUp(v);
    }
}
