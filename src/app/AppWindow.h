#pragma once
// A window of the application: it receives numbered window messages and owns child windows.
// Only the tree and the message delivery live here; drawing belongs to the UI toolkit.
#include <cstdint>
#include <memory>
#include <vector>

class AppWindow {
public:
    AppWindow();
    virtual ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Delivers one message to this window only.
    virtual intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam);
    // Takes ownership; returns the child.
    AppWindow* addChild(std::unique_ptr<AppWindow> child);
    const std::vector<std::unique_ptr<AppWindow>>& children() const { return _children; }
    AppWindow* parent() const { return _parent; }

    // The message to this window and then to every descendant, depth first.
    void sendToTree(int message, intptr_t wParam, intptr_t lParam);

private:
    AppWindow* _parent = nullptr;
    std::vector<std::unique_ptr<AppWindow>> _children;
};
