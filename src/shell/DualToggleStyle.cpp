/*
 * Fills a toggle's look from one section of a layout file. load walks the keys the section lists,
 * turns each into a number and stores its value as a rectangle, sound number or picture. The two
 * frame-total keys instead start loadFrames, which builds the key names of the single frames
 * itself and reads them directly.
 */
#include "shell/DualToggleStyle.h"

#include "platform/dbg.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

// The order is fixed: the position is the animation number in the button's click table, and the
// text is part of the frame keys. Position 0, UpUp2DownUp, takes state 0 to state 2.
const char* const DualToggleStyle::kAnimationNames[kAnimations] = {"UpUp2DownUp", "UpUp2UpDown", "UpUp2DownDown",
                                                                   "DownUp2DownDown", "UpDown2DownDown"};

namespace {

// These are the numbers load expects from styleKeyId, so both must change together. Numbers 20 to
// 31 fill the twelve state slots 0 to 11.
enum KeyId {
    kRect = 0, kAnimHiLiTotal = 1, kHotZone1 = 2, kHotZone3 = 4, kWavUp = 5, kWavDown = 6, kWavHiLi = 7,
    kBmpRegion = 17, kAnimPushTotal = 18, kFirstState = 20, kLastState = 31,
};

// Frames 1..n of each animation under "<pattern><name><n>".
void loadFrames(std::vector<SkinBitmap> (&frames)[DualToggleStyle::kAnimations], int& total, int n,
                const char* pattern, BitmapCache* cache, const std::string& prefix, const std::string& file,
                const std::string& section) {
    if (n > DualToggleStyle::kMaxFrames) {
        plat::dbg::debugOut("dual toggle style [" + section + "]: " + std::to_string(n) + " frames refused (at most " +
                            std::to_string(DualToggleStyle::kMaxFrames) + ")\n");
        return;
    }
    total = n > 0 ? n : 0;
    for (int a = 0; a < DualToggleStyle::kAnimations; ++a) {
        frames[a].clear();
        // All five animations get the same number of slots. Clearing first drops old pictures, so
        // a frame without a key is an empty slot, which the button's click skips. The first push
        // frame has the key bmpAnimPushUpUp2DownUp1 and goes to slot 0.
        frames[a].resize(size_t(total));
        for (int i = 1; i <= total; ++i) {
            const std::string key = std::string(pattern) + DualToggleStyle::kAnimationNames[a] + std::to_string(i);
            const std::string v = skin::readValue(file, section, key);
            if (!v.empty()) frames[a][size_t(i - 1)].load(cache, prefix + v);
        }
    }
}

}  // namespace

void DualToggleStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                           const std::string& section) {
    for (const std::string& key : skin::readKeyList(file, section)) {
        const int id = styleKeyId(key);
        if (id < 0) continue;
        const std::string v = skin::readValue(file, section, key);
        const auto bitmap = [&](SkinBitmap& b) {
            // A listed key with an empty value drops the picture held before, just as an empty
            // sound key gives -1.
            if (v.empty()) b.release();
            else b.load(cache, prefix + v);
        };
        switch (id) {
            case kRect: parseRectInto(rect, v, skin::kNarrowSeparators); break;
            case kWavUp: wavUp = v.empty() ? -1 : skin::parseInt(v.c_str()); break;
            case kWavDown: wavDown = v.empty() ? -1 : skin::parseInt(v.c_str()); break;
            case kWavHiLi: wavHiLi = v.empty() ? -1 : skin::parseInt(v.c_str()); break;
            case kBmpRegion: bitmap(region); break;
            case kAnimPushTotal:
                loadFrames(pushFrames, animPushTotal, skin::parseInt(v.c_str()), "bmpAnimPush", cache, prefix, file,
                           section);
                break;
            case kAnimHiLiTotal:
                loadFrames(hiLiFrames, animHiLiTotal, skin::parseInt(v.c_str()), "bmpAnimHiLi", cache, prefix, file,
                           section);
                break;
            default:
                // bmpHotZone1 is the left zone (0), bmpHotZone2 the right (2), bmpHotZone3 the middle (1).
                if (id >= kHotZone1 && id <= kHotZone3) bitmap(hotZones[id == kHotZone1 ? 0 : id == kHotZone3 ? 1 : 2]);
                else if (id >= kFirstState && id <= kLastState) {
                    // The key table lists Norm, HiLi, Dis, each UpUp, DownUp, UpDown, DownDown.
                    bitmap(states[id - kFirstState]);
                }
                break;
        }
    }
}
