/*
 * Builds the report by taking the player's figures from the cockpit and those of the others from
 * the fire control of their brain. An entity without the part that is needed gets no line, so the
 * result can be shorter than the list passed in.
 */
#include "app/SensorReport.h"

#include <cstdio>

#include "CEntity/CEntity.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "mission/MissionLoader.h"
#include "kernel/EntityDescriptor.h"

std::vector<std::string> sensorReport(const std::vector<CEntity*>& entities) {
    auto nameOf = [](const CEntity* e) {
        // Gives "none" for a null entity, a missing descriptor or a missing name, so the %s fields
        // below never get a null pointer.
        return e && e->descriptor() && e->descriptor()->name() ? e->descriptor()->name() : "none";
    };
    std::vector<std::string> lines;
    char line[256];
    for (CEntity* e : entities) {
        if (e == playerEntity) {
            MCockpit* c = e->cockpit();
            if (!c) continue;
            // May be null, in which case the line reports 0 contacts.
            const RadarMode* m = c->radar().current();
            // A tenth of a percent: the first half minute of cruise burns less than one percent.
            std::snprintf(line, sizeof line, "sensors of %s: radar %s, %d contacts, threats %d, fuel %.1f %%", nameOf(e),
                          Radar::modeName(c->radarMode()), m ? m->contacts().count() : 0,
                          c->targetTracker()->threatCount(), c->fuelLeft());
            lines.emplace_back(line);
            continue;
        }
        const MBrain* b = e->brain();
        const BrainFireControl* radar = b ? b->fireControl() : nullptr;
        if (!radar) continue;
        const CEntity* best = radar->currentEntity();
        // The radar's own entity comes first and the brain's target stands in for it; with
        // neither, the line ends in "best none".
        if (!best) best = b->target();
        std::snprintf(line, sizeof line, "sensors of %s: mode %d, %d contacts, best %s", nameOf(e), radar->modeNumber(),
                      radar->contacts().count(), nameOf(best));
        lines.emplace_back(line);
    }
    return lines;
}
