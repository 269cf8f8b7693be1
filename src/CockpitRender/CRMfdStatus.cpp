/*
 * Turns the fault indicators of the display data into a fixed list of labels that read GO or NOGO.
 * A table gives each line's place, label and indicators; drawSurface walks it and has lineText
 * judge each line afresh, so nothing is kept between draws.
 */
#include "CockpitRender/CRMfdStatus.h"

#include <cstdio>

#include "MBrain/CockpitDisplayData.h"

namespace {

struct Line {
    float a, b;
    const char* format;
    // The -1 is needed wherever fewer than four indicators are given: the places left out are
    // zero, and without it 0 would be read as an indicator too.
    int words[4];  // fault indicators, -1 ends
};
constexpr Line kStatusLines[CRMfdStatus::kLines] = {
    {12, 10, "ENG  %s", {57, 34, 24, 60}}, {72, 10, "WPNS %s", {55, 45, 46, 47}}, {12, 19, "AB   %s", {38, -1}},
    {72, 19, "GUN  %s", {48, -1}},         {12, 34, "FLTC %s", {59, -1}},         {72, 34, "ELCT %s", {54, -1}},
    {12, 43, "ROLL %s", {27, -1}},         {72, 43, "RDR  %s", {50, -1}},         {12, 52, "PTCH %s", {28, -1}},
    {72, 52, "RWR  %s", {49, -1}},         {12, 61, "YAW  %s", {29, -1}},         {72, 61, "HUD  %s", {44, -1}},
    {12, 70, "GEAR %s", {32, -1}},         {72, 70, "INS  %s", {43, -1}},         {12, 79, "FLAP %s", {26, -1}},
    {72, 79, "ILS  %s", {40, -1}},         {12, 88, "NVG  %s", {41, -1}},         {72, 88, "ECM  %s", {23, -1}},
    {12, 97, "ABRK %s", {30, -1}},         {72, 97, "DASH %s", {42, -1}},         {12, 106, "WBRK %s", {31, -1}},
    {72, 106, "RFLH %s", {52, -1}},
};
// The second engine's indicators, which count from two engines up.
constexpr int kSecondEngine[3] = {58, 35, 25};

}  // namespace

std::string CRMfdStatus::lineText(const CockpitDisplayData& d, int i) {
    if (i < 0 || i >= kLines) return {};
    const Line& l = kStatusLines[i];
    bool fault = false;
    for (int w : l.words) {
        if (w < 0) break;
        fault = fault || d.faultIndicator(w) != 0;
    }
    // The engine line's four places are full, so the second engine's three indicators are checked
    // here; one fault among the seven is enough for NOGO.
    if (i == 0 && d.engineCount() >= 2)
        for (int w : kSecondEngine) fault = fault || d.faultIndicator(w) != 0;
    char text[24];
    std::snprintf(text, sizeof text, l.format, fault ? "NOGO" : "GO");
    return text;
}

bool CRMfdStatus::drawSurface(plat::surf::Surface* target) {
    textLeft(target, 17, 126, "MENU");
    const CockpitDisplayData& d = data();
    for (int i = 0; i < kLines; ++i) textLeft(target, kStatusLines[i].a, kStatusLines[i].b, lineText(d, i).c_str());
    return true;
}
