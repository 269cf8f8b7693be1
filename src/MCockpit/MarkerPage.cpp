/*
 * Each update projects a far point on the line of sight to the screen and passes it to the shared
 * display data.
 */
#include "MCockpit/MarkerPage.h"

#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"

bool MarkerPage::update() {
    commonUpdate();
    if (_owner && cockpitSharedData) {
        int32_t x = 0, y = 0;
        project(_owner->boresightLaserSpot(), x, y);
        cockpitSharedData->setTvMarker(x, y, _owner->getSms()->selectedWeaponCount() > 0 ? 1 : 0);
    }
    _status = Updated;
    return true;
}
