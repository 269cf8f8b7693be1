// Fuzz target: bytes as the layout file of every debriefing and pilot-record panel and chart.
// Each is created from it and painted with a few records of every kind; whatever the values,
// creation either lays the panel out or leaves it empty, and nothing draws outside its picture.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "kernel/CachedProfile.h"
#include "platform/ini.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/ChartDRWnd.h"
#include "shell/ChartFLWnd.h"
#include "shell/ChartPPWnd.h"
#include "shell/DossierWnd.h"
#include "shell/LossesWnd.h"
#include "shell/MedalsWnd.h"
#include "shell/MisLogWnd.h"
#include "shell/MissionStatisticsWnd.h"
#include "shell/PilotRecordsWnd.h"
#include "shell/RanksWnd.h"
#include "shell/RecordServices.h"
#include "shell/StatWnd.h"
#include "shell/SummaryWnd.h"
#include "shell/SummaryWndAOW.h"
#include "shell/WeaponStatWnd.h"
#include "ui/BitmapCache.h"

namespace {
// Follows a two-call protocol. With a null buffer, n becomes the count needed and the result is
// true; with a buffer too small, n becomes that count, nothing is copied and the result is false.
// For two log lines, a null pointer gives n = 2 and true, while n = 1 with a buffer gives n = 2
// and false.
template <class T>
bool give(const std::vector<T>& from, T* to, int& n) {
    // The comma sets n first, and the value returned is only whether the pointer was null.
    if (!to || n < int(from.size())) return n = int(from.size()), !to;
    for (size_t i = 0; i < from.size(); ++i) to[i] = from[i];
    n = int(from.size());
    return true;
}

// Fixed records for the panels to paint, so that the layout bytes are what varies between inputs.
// The lists go through give, so a panel may ask for the size first or pass a buffer at once.
class Records : public RecordServices {
public:
    bool getMissionSummary(DebriefSummary& s) override { return s.resultText = "Passed", s.passed = true, true; }
    bool getMissionLog(ResultLine* l, int& n) override {
        ResultLine a;
        a.set(3725, 1, "A line of the log that wraps over more than one line of the list");
        return give(std::vector<ResultLine>{a, a}, l, n);
    }
    bool getAllOutWarScores(PlayerScore* p, int& n) override { return give(std::vector<PlayerScore>{{"Ann", 3, 0}}, p, n); }
    bool getMissionKills(KillGroup* g, int& n) override {
        return give(std::vector<KillGroup>{{1, "Fighters", "x.bmp", 3, 1}, {2, "Tanks", "", 2, 0}, {9, "?", "", 1, 1}}, g, n);
    }
    bool getMissionAircraftStats(ControlledObject* o, int& n) override {
        return give(std::vector<ControlledObject>{{"F-16", 400000, 3, 1.5f}, {"F-18", 60, -1, -1.0f}}, o, n);
    }
    bool getMissionFlightTotals(ControlTotals& t) override { return t = {400060, 3, 0, 1.5f}, true; }
    bool getMissionLossCauses(LossCause* c, int& n) override {
        return give(std::vector<LossCause>{{"SAM", 1, 60.0f}, {"Gun", 2, 40.0f}}, c, n);
    }
    // Returns nothing, so the result of give is dropped and a caller learns of a short buffer only
    // from n.
    void getCareerRatioHistory(FlightLevelRatio* p, int& n) override {
        give(std::vector<FlightLevelRatio>{{1, 2.0f}, {2, 0.5f}, {3, 1.5f}}, p, n);
    }
    void getCareerFlightTotals(UsageTotals& t) override { t = {3 * 3600 + 100, 4, 2, 2.0f}; }
    bool getCareerWeaponStats(WeaponStatEntry* w, int& n) override {
        return give(std::vector<WeaponStatEntry>{{"AIM9M", "AA Missile", 10, 2, 4, 40, 5.0f}, {"AG Gun", "AG Gun", 100, 0, 0, 0, 0}}, w, n);
    }
    bool getCareerRanks(AwardEntry* r, int& n) override {
        return give(std::vector<AwardEntry>{{"Lt", "a", "", "[None]", 400000, 0}}, r, n);
    }
    bool getCareerMedals(AwardEntry* r, int& n) override { return give(std::vector<AwardEntry>{{"Star", "", "Text", "", 0, 0}}, r, n); }
    bool getMissionResults(MissionResultEntry* r, int& n) override {
        return give(std::vector<MissionResultEntry>{{"A", true, true}, {"A", true, false}, {"Future - Germany", false, false}}, r, n);
    }
    bool getMissionCategoryStats(MissionSetStats* s, int& n) override {
        return give(std::vector<MissionSetStats>{{"All", 1, 100, 3725, 3725, 1.0f, 1, -1.0f, 0}}, s, n);
    }
    bool listPilots(PilotInfo* p, int& n) override {
        return give(std::vector<PilotInfo>{{"Ann", "Viper", "Lt", 1, 2, 3, "", ""}}, p, n);
    }
};

// Mode "wb" cuts the file to nothing first, so bytes of a longer earlier input cannot remain
// behind a shorter one. A file that does not open is passed over silently.
void put(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Records records;
    static BitmapCache cache;
    // The initialiser runs on the first input only. The services and the shared bitmap cache are
    // registered by address, so both are static too and outlast the call, as does the hidden 640
    // by 480 parent.
    static plat::ui::Handle parent = [] {
        plat::profile::set(plat::profile::Profile::Test);
        setRecordServices(&records);
        BitmapCache::setShared(&cache);
        plat::ui::CreateParams p;
        p.style = plat::ui::WS_POPUP;
        p.rect = {0, 0, 640, 480};
        return plat::ui::createWindow(p);
    }();
    const std::string layout = "fuzz_panels.ini";
    put(layout, std::string(reinterpret_cast<const char*>(data), size));
    // Each input is written under the same file name, so values cached from the previous one could
    // answer for the new bytes. Both caches are emptied after the write and before the first panel
    // reads.
    plat::ini::clearCache();
    CachedProfile::instance().clear();

    // Built anew for each input, so no panel carries a layout over from the last one. LossesWnd
    // appears twice, with both its flags set and with both clear.
    std::unique_ptr<PilotRecordPanel> panels[] = {
        std::make_unique<SummaryWnd>(),          std::make_unique<MisLogWnd>(),
        std::make_unique<SummaryWndAOW>(),       std::make_unique<LossesWnd>(true, true),
        std::make_unique<LossesWnd>(false, false), std::make_unique<StatWnd>(true),
        std::make_unique<MissionStatisticsWnd>(), std::make_unique<WeaponStatWnd>(),
        std::make_unique<RanksWnd>(),            std::make_unique<MedalsWnd>(),
        std::make_unique<PilotRecordsWnd>(),     std::make_unique<DossierWnd>()};
    // Painted once as created and again after refresh, so drawing is tried both before and after
    // the records are fetched anew. The result of create is not looked at: an empty panel has to
    // survive the same calls.
    for (auto& p : panels) {
        p->create(parent, {0, 0, 320, 240}, layout);
        p->paintNow();
        p->refresh();
        p->paintNow();
    }
    // The charts take the layout in their constructors and have no place in the panel array. Like
    // the panels, they are not asserted on: an input fails by crashing or by a sanitizer's report.
    ChartPPWnd pp(layout, true);
    pp.create();
    ChartDRWnd dr(layout, true);
    dr.create();
    dr.render();
    ChartFLWnd fl(layout);
    fl.create();
    return 0;
}
