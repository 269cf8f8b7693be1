#pragma once
// Page 7 (and the unused page 9), the television weapons: the marker at the boresight laser
// spot, flagged while the selected weapon has rounds left.
#include "MCockpit/CockpitPage.h"

class MarkerPage : public CockpitPage {
public:
    explicit MarkerPage(int kind = 7) : _kind(kind) {}
    int pageKind() const override { return _kind; }
    bool update() override;

private:
    int _kind;
};
