/*
 * Fills a button's look from one section of a layout file. The load walks the keys the section
 * really has, turns each into a number and stores its value in the matching field, so absent keys
 * leave their fields as they were. Pictures and animation frames come through the bitmap cache,
 * with the prefix put before the file name.
 */
#include "ui/ButtonStyle.h"

#include "platform/dbg.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace {
// The numbers from kBmpUp to kBmpRegion must run in the order of ButtonStyle::Look, because load
// subtracts kBmpUp to get the index: 15 (kBmpDisDown) gives looks[5], BmpDisDown.
enum KeyId {
    kRect = 0, kWavUp = 5, kWavDown = 6, kWavHiLi = 7, kGroupId = 8, kStyle = 9, kBmpUp = 10, kBmpDisDown = 15,
    kBmpHotZone = 16, kBmpRegion = 17, kAnimPushTotal = 18, kOwnType = 19, kAnimDisTotal = 32,
};

// Reads frames 1..n of a key pattern; a count past the limit keeps the frames held.
void loadFrames(std::vector<SkinBitmap>& frames, int& total, int n, const char* pattern, BitmapCache* cache,
                const std::string& prefix, const std::string& file, const std::string& section) {
    // Checked before anything is cleared, so a refused count leaves the old frames and their total
    // in step.
    if (n > ButtonStyle::kMaxFrames) {
        plat::dbg::debugOut("button style [" + section + "]: " + std::to_string(n) + " frames refused (at most " +
                            std::to_string(ButtonStyle::kMaxFrames) + ")\n");
        return;
    }
    // Clearing first makes resize build fresh frames; otherwise a reload would keep old pictures
    // where a key is now missing.
    frames.clear();
    total = n > 0 ? n : 0;
    frames.resize(size_t(total));
    for (int i = 1; i <= total; ++i) {
        // Keys count from 1 and the vector from 0: "bmpAnimPush3" fills frames[2]. A missing key
        // leaves its frame without a picture, and later frames keep their places.
        const std::string v = skin::readValue(file, section, std::string(pattern) + std::to_string(i));
        if (!v.empty()) frames[size_t(i - 1)].load(cache, prefix + v);
    }
}
}  // namespace

void ButtonStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                       const std::string& section) {
    iniFile = file.substr(0, 259);
    for (const std::string& key : skin::readKeyList(file, section)) {
        const int id = styleKeyId(key);
        if (id < 0) continue;
        const std::string v = skin::readValue(file, section, key);
        switch (id) {
            case kRect: parseRectInto(rect, v, skin::kNarrowSeparators); break;
            case kWavUp: wavUp = v.empty() ? -1 : skin::parseInt(v.c_str()); break;
            case kWavDown: wavDown = v.empty() ? -1 : skin::parseInt(v.c_str()); break;
            case kWavHiLi: wavHiLi = v.empty() ? -1 : skin::parseInt(v.c_str()); break;
            case kGroupId: groupId = skin::parseInt(v.c_str()); break;
            // A word other than these three leaves the kind unchanged.
            case kStyle:
                if (skin::keyIs(v, "push")) kind = Push;
                else if (skin::keyIs(v, "check")) kind = Check;
                else if (skin::keyIs(v, "radio")) kind = Radio;
                break;
            case kOwnType:
                if (skin::keyIs(v, "child")) popup = false;
                else if (skin::keyIs(v, "popup")) popup = true;
                break;
            case kAnimPushTotal:
                loadFrames(pushFrames, animPushTotal, skin::parseInt(v.c_str()), "bmpAnimPush", cache, prefix, file,
                           section);
                break;
            case kAnimDisTotal:
                loadFrames(disFrames, animDisTotal, skin::parseInt(v.c_str()), "bmpAnimDis", cache, prefix, file,
                           section);
                break;
            default:
                if (id >= kBmpUp && id <= kBmpRegion) {
                    // An empty value takes away a picture held from an earlier load.
                    if (v.empty()) looks[id - kBmpUp].release();
                    else looks[id - kBmpUp].load(cache, prefix + v);
                }
                break;
        }
    }
    // Read outside the loop, so unlike the fields above it is replaced on every load, even when
    // the section has no such key.
    tipSection = skin::readValue(file, section, "tip", 260);
}
