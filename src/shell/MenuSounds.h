#pragma once
// The shell's feedback service for the toolkit: the eight menu sounds, the tooltip preference
// and the tooltip font.
#include <array>
#include <string>

#include "ui/SkinFeedback.h"

class MenuSounds : public SkinFeedback {
public:
    static constexpr int kCount = 8;
    ~MenuSounds() override { release(); }

    // "%s\Wav\Sfx\%d.wav" under the data root, 1 to 8.
    void load(const std::string& dataRoot);
    void release();
    // The sound's length in milliseconds; 0, and nothing played, outside 1 to 8.
    int playSound(int soundId) override;
    bool isToolTipEnabled() override { return _toolTips; }
    plat::gfx2d::FontPtr getToolTipFont() override;
    void setToolTipEnabled(bool on) { _toolTips = on; }
    int mediaId(int n) const { return n >= 1 && n <= kCount ? _ids[size_t(n - 1)] : 0; }

private:
    std::array<int, kCount> _ids{};
    bool _toolTips = true;
};
