#pragma once
// The briefing text view with links: words that are underlined and exactly blue show the
// pointing hand and, when clicked, send their link's request (1348: the kind, and the target
// string valid during the call) to the owner window; the link file beside the rich text gives
// each link text its request.
#include <string>
#include <vector>

#include "platform/video/cursor.h"
#include "shell/BriefingLink.h"
#include "shell/BriefingTextView.h"

class BriefingLinkView : public BriefingTextView {
public:
    static constexpr uint32_t kLinkMessage = 1348;
    static constexpr plat::gfx2d::Colour kLinkBackground = 0x8F8F8F;
    static constexpr plat::gfx2d::Colour kLinkColour = 0xFF0000;  // blue
    // The last character of a line and the last line have no next one to measure by.
    static constexpr int kLastCharWidth = 5, kLastLineHeight = 20;

    // Loads the pointing-hand and normal cursors from the data folder's "Cur".
    BriefingLinkView();
    ~BriefingLinkView() override = default;

    // The link file, the link background, then the rich text; false as load is.
    bool loadWithLinks(const std::string& path);
    // The character under a client point: true when it is a link character.
    bool hitTestLink(int x, int y, int& position);
    void setOwnerWindow(plat::ui::Handle owner) { _owner = owner; }
    plat::ui::Handle ownerWindow() const { return _owner; }
    const std::vector<BriefingLink>& links() const { return _links; }
    const plat::ui::CursorPtr& currentCursor() const { return _current; }
    const plat::ui::CursorPtr& pointCursor() const { return _point; }
    const plat::ui::CursorPtr& normalCursor() const { return _normal; }

    void onMouseMove(int x, int y);
    void onLeftButtonDown(int x, int y);

protected:
    bool onMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result) override;

private:
    bool isLinkChar(int pos) const;

    plat::ui::CursorPtr _point, _normal, _current;
    std::vector<BriefingLink> _links;
    plat::ui::Handle _owner = nullptr;
};
