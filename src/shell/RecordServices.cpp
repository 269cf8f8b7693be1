#include "shell/RecordServices.h"

#include "shell/BriefingTextView.h"

namespace {
RecordServices& defaults() {
    static RecordServices s;
    return s;
}
RecordServices*& installed() {
    static RecordServices* s = nullptr;
    return s;
}
}  // namespace

RecordServices& recordServices() { return installed() ? *installed() : defaults(); }
void setRecordServices(RecordServices* services) { installed() = services; }

namespace {
void currentPilotRankAndName(std::string& rank, std::string& name) {
    PilotInfo pilot;
    recordServices().getCurrentPilot(pilot);
    rank = pilot.rank;
    name = pilot.name;
}
// The briefing views put the current pilot in their header: linked with the services, they ask them.
[[maybe_unused]] const bool pilotSourceRegistered = (BriefingTextView::setPilotSource(currentPilotRankAndName), true);
}  // namespace
