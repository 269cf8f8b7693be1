/*
 * Reads a light's settings out of a model node's name. parseNodeName cuts the text after the
 * prefix at underscores and passes each piece, with its position, to applyToken, which sets the
 * fields belonging to that position. Apart from the first piece, an empty one leaves its fields
 * unchanged.
 */
#include "visuals/LightRecord.h"

#include <cstdlib>

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void LightRecord::parseNodeName(const std::string& nodeName) {
    // The prefix ends one character past the first t: "light_A_C" has it at 4, so the text starts
    // at 6 as "A_C".
    const size_t t = nodeName.find_first_of("tT");
    if (t == std::string::npos || t + 2 > nodeName.size()) return;
    const std::string text = nodeName.substr(t + 2);
    int index = 0;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('_', start);
        // Empty pieces are counted too, so later ones keep their positions.
        applyToken(index++, text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

void LightRecord::applyToken(int index, const std::string& token) {
    switch (index) {
        case 0: name = token; break;
        case 1: {
            if (token.empty()) break;
            const char c = token[0];
            if (c == 'C' || c == 'c') {
                blinkOnTime = blinkOffTime = 0.0;
            } else if (c == 'B' || c == 'b') {
                // "B5,20" gives 0.5 on and 2.0 off; "B5" gives 0.5 for both. Without a number the
                // times stay as they were.
                const char* p = token.c_str() + 1;
                char* end = nullptr;
                const double on = std::strtod(p, &end);
                if (end == p) break;
                double off = on;
                if (*end == ',') off = std::strtod(end + 1, nullptr);
                blinkOnTime = on * 0.1, blinkOffTime = off * 0.1;
            } else if (token.size() >= 2) {
                if (token[1] == '1') firstOfPair = 1;
                else secondOfPair = 1;
            }
            break;
        }
        case 2: {
            if (token.size() < 3 || !digit(token[0]) || !digit(token[1]) || !digit(token[2])) break;
            // Scales a digit to 0..255, dropping the fraction: "905" gives levels 255, 0 and 141,
            // hence 0xFFFF008D.
            auto level = [&](int i) { return uint32_t(float(token[size_t(i)] - '0') * 28.333334f); };
            colour = 0xFF000000u + (level(0) << 16) + (level(1) << 8) + level(2);
            break;
        }
        case 3:
            if (!token.empty()) initiallyOn = token[0] == '0' ? 0 : 1;
            break;
        case 4:
            if (!token.empty()) size = (token[0] - '0') * 10;
            break;
        case 5:
            if (!token.empty()) extra = token[0] == '0' ? 0 : 1;
            break;
        case 6: {
            size_t numberAt;
            uint8_t axis;
            // Searching backwards from position 0 can match only at the start of the token.
            if (token.rfind("YAW", 0) == 0) numberAt = 3, axis = 1;
            else if (token.rfind("PITCH", 0) == 0) numberAt = 5, axis = 0;
            else break;
            const int ticks = std::atoi(token.c_str() + numberAt);
            // No ticks a turn is no turn (a division by zero as the name was written).
            if (ticks == 0) break;
            // The fraction is dropped: "YAW7!" gives 51, then -51 for the exclamation mark.
            int rate = int(360.0 / ticks);
            if (token.find('!') != std::string::npos) rate = -rate;
            rotationRate = rate;
            rotationAxis = axis;
            break;
        }
        default: break;
    }
}
