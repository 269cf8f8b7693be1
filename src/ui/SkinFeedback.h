#pragma once
// How controls sound and whether and in which font they show tooltips: the shell registers its
// own service; the plain one beeps and always wants tooltips.
#include "platform/video/gfx2d.h"

class SkinFeedback {
public:
    virtual ~SkinFeedback() = default;
    // The started sound's length in milliseconds; 0 or less when none.
    virtual int playSound(int soundId) = 0;
    virtual bool isToolTipEnabled() = 0;
    virtual plat::gfx2d::FontPtr getToolTipFont() = 0;
};

class DefaultSkinFeedback : public SkinFeedback {
public:
    int playSound(int soundId) override;
    bool isToolTipEnabled() override { return true; }
    plat::gfx2d::FontPtr getToolTipFont() override { return nullptr; }
};
