#pragma once
// Screen 8: the four single-mission sets one after the other, each opened by its first row in
// the set's title look.
#include <array>

#include "shell/ScreenSingle.h"

class ScreenSingleAll : public ScreenSingle {
public:
    static constexpr int kSets = 4;

    explicit ScreenSingleAll(ShellWnd& shell);
    bool fillList() override;

    const SkinItem& titleLook(int set) const { return _titleLooks[size_t(set)]; }
    const SkinItem& titlePassedLook(int set) const { return _titlePassedLooks[size_t(set)]; }
    const SkinItem& titleFailedLook(int set) const { return _titleFailedLooks[size_t(set)]; }

private:
    std::array<SkinItem, kSets> _titleLooks, _titlePassedLooks, _titleFailedLooks;
};
