/*
 * Fills a tab strip's look from one section of a skin file by walking the section's keys.
 * Pictures, masks and tooltips are not matched as keys of their own: the Total key fetches them by
 * number, so a section without it loads no tabs. Absent keys leave their fields as they were.
 */
#include "ui/PropertyTabStyle.h"

#include "platform/dbg.h"
#include "ui/SkinValues.h"

void PropertyTabStyle::load(BitmapCache* cache, const std::string& prefix, const std::string& file,
                            const std::string& section) {
    for (const std::string& key : skin::readKeyList(file, section)) {
        if (skin::keyIs(key, "rect")) readIniRect(rect, file, section, key);
        else if (skin::keyIs(key, "wavDown")) wavDown = skin::readInt(file, section, key, -1);
        else if (skin::keyIs(key, "Total")) {
            const int n = skin::readInt(file, section, key, 0);
            if (n > kMaxTabs) {
                plat::dbg::debugOut("tab style [" + section + "]: " + std::to_string(n) + " tabs refused (at most " +
                                    std::to_string(kMaxTabs) + ")\n");
                continue;
            }
            total = n > 0 ? n : 0;
            // Clearing before resizing drops the old entries, which resize alone would keep. File
            // numbers start at 1 and slots at 0: with Total 3, bmpImage3 lands in images[2].
            images.clear(), masks.clear(), tipTexts.clear();
            images.resize(size_t(total)), masks.resize(size_t(total)), tipTexts.resize(size_t(total));
            for (int i = 1; i <= total; ++i) {
                const std::string n1 = std::to_string(i);
                const std::string img = skin::readValue(file, section, "bmpImage" + n1);
                const std::string mask = skin::readValue(file, section, "bmpMask" + n1);
                if (!img.empty()) images[size_t(i - 1)].load(cache, prefix + img);
                if (!mask.empty()) masks[size_t(i - 1)].load(cache, prefix + mask);
                tipTexts[size_t(i - 1)] = skin::readValue(file, section, "TipText" + n1);
            }
        }
    }
}
