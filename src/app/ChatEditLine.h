#pragma once
// The chat line of the in-flight display: a hidden one-line edit control takes the player's chat
// keystrokes while a multiplayer game runs; the line being typed, with its audience's prefix, is
// composed for the display (MCockpit/MessageLines), and Enter sends it and adds it to the ring.
#include <string>
#include <vector>

#include "MCockpit/MessageLines.h"

class ChatEditLine {
public:
    static constexpr size_t kTextLimit = 1000;
    static constexpr int kWrapWidth = 40;

    ChatEditLine() = default;
    ~ChatEditLine();
    ChatEditLine(const ChatEditLine&) = delete;
    ChatEditLine& operator=(const ChatEditLine&) = delete;

    // The hidden edit control, a child of the main window.
    bool createWindow(void* parent);
    void destroyWindow();
    bool hasWindow() const { return _window != nullptr; }
    void* window() const { return _window; }
    // Audience 0 everyone, 1 "Friendly: ", 2 "Enemies: ", 3 "Locked: "; others keep the last.
    void begin(int audience);
    // Inactive, the focus back to the main window, the control and the composed line empty.
    void end();
    // The control takes the focus, which makes it active (the chat command after begin).
    void takeFocus();
    // While active: takes the focus back when the main window is in front.
    void keepFocus();
    // Application activation: the focus again when active.
    void setFocusIfActive(bool activating);
    void setActive(bool activating) { setFocusIfActive(activating); }
    bool active() const { return _active; }
    int audience() const { return _audience; }
    const std::string& prefix() const { return _prefix; }

private:
    bool onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    void send();

    void* _window = nullptr;
    void* _parent = nullptr;
    int _audience = 0;
    std::string _prefix;
    bool _active = false;
};

extern ChatEditLine* theChatEditLine;
