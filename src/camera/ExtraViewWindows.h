#pragma once
// The floating view windows beside the main 3D view; created and deleted by the game-event
// handler.
class ExtraViewWindows {
public:
    static constexpr int kWindowCount = 2;

    ExtraViewWindows();
    ~ExtraViewWindows();
    ExtraViewWindows(const ExtraViewWindows&) = delete;
    ExtraViewWindows& operator=(const ExtraViewWindows&) = delete;

    bool isOpen(int window) const;

private:
    bool _open[kWindowCount] = {false, false};
};
