// Single1 flown in a real window for 20 s with a listener on every event type that carries a
// game message: each event is encoded, written, decoded into the registry's private copy and
// written again, and the two encodings must agree bit for bit (every field of every message).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "tests/support/RunTreeCopy.h"

namespace fs = std::filesystem;
namespace ui = plat::ui;

namespace {
struct Tally {
    std::map<int, int> encoded;                     // by message id
    std::map<uint32_t, std::vector<double>> states;  // 23s by entity, their times
    std::map<uint32_t, double> period;               // each entity's update period
    std::map<uint32_t, std::string> flyingAtEnd;     // aircraft still flying at the end: what each is
    double widestFrame = 0;                          // the longest simulation step of one pass
    std::vector<std::string> mismatches;
    int eventsBeforeCheck = 0;
};
Tally tally;

class EncodeAndCompare : public RegistrationAction {
public:
    void run(const GameEventRecord& event) override {
        NetMessageRegistry& r = NetMessageRegistry::instance();
        NetMessage* m = r.encode(event);
        if (!m) return;
        const int id = m->messageId();
        BitPackBuffer out;
        m->write(out);
        const int bits = out.position();
        if (out.isBad()) {
            tally.mismatches.push_back("id " + std::to_string(id) + " does not fit the buffer");
            return;
        }
        BitPackBuffer wire;
        wire.loadBytes(out.data(), out.byteLength());
        wire.rewind();
        NetMessage* copy = r.decodeCopy(wire);
        if (!copy) {
            tally.mismatches.push_back("id " + std::to_string(id) + " does not decode");
            return;
        }
        BitPackBuffer again;
        copy->write(again);
        bool same = again.position() == bits && copy->messageId() == id;
        for (int i = 0; same && i < out.byteLength(); ++i) same = out.data()[i] == again.data()[i];
        if (!same) tally.mismatches.push_back("id " + std::to_string(id) + " reads back otherwise");
        ++tally.encoded[id];
        if (id == 23 && theSimGameEventHandler) {
            NetEntityEventMessage head;
            wire.rewind();
            if (head.read(wire)) {
                tally.states[head.entityId()].push_back(theSimGameEventHandler->getSimTime());
                if (event.subject && event.subject->motion()) tally.period[head.entityId()] = event.subject->motion()->updatePeriod();
            }
        }
    }
    RegistrationAction* clone() const override { return new EncodeAndCompare(*this); }
};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(EncodingFlight, EncodesEverySingle1Event) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({"/f", "Single1.pms"});
    std::vector<std::string> decodeLines;
    plat::log::setCapture([&](plat::log::Level, const std::string& text) {
        if (text.find("game message") != std::string::npos) decodeLines.push_back(text);
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    std::vector<int> listeners;
    int stage = 0;
    double mark = 0, commandsAt = 0;
    int cockpitBefore = 0, engineBefore = 0;
    const uint32_t start = plat::time::tickMs();
    const int code = ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow) return false;
        ui::Handle main = static_cast<ui::Handle>(theMainWindow->handle());
        if (plat::time::tickMs() - start > 150000) {
            ui::post(main, 1374, 0, 0);
            stage = 99;
            return more;
        }
        SimGameEventHandler* h = theSimGameEventHandler;
        if (!h || h->runState() != SimGameEventHandler::Running) return more;
        const double t = h->getSimTime();
        static double last = -1;
        if (stage >= 1 && last >= 0) tally.widestFrame = std::max(tally.widestFrame, t - last);
        last = t;
        if (stage == 0) {
            for (int type = 0; type < NetMessageRegistry::kEventTypes; ++type) {
                if (NetMessageRegistry::messageIdOfEvent(type) == 0) continue;
                SimRegistration registration(type);
                registration.setAction(new EncodeAndCompare);
                listeners.push_back(h->addListener(registration));
            }
            mark = t;
            stage = 1;
        } else if (stage == 1 && t >= mark + 5.0) {
            // A cockpit command the jet takes at its speed (the gear is refused above 300 knots)
            // and full throttle, which moves the engine's setting by more than a step.
            cockpitBefore = tally.encoded[38];
            engineBefore = tally.encoded[52];
            GameEventPayload none;
            h->postGameEvent(GameEvent::LandingGear, &none);
            h->postGameEvent(GameEvent::SpeedBrakes, &none);
            GameEventPayload full;
            full.word0 = 100;
            h->postGameEvent(GameEvent::Throttle, &full);
            commandsAt = t;
            stage = 2;
        } else if (stage == 2 && t >= mark + 20.0) {
            for (int id : listeners) h->removeListener(id);
            for (const auto& [entity, times] : tally.states) {
                CEntity* e = EntityRegistry::findByPackedId(entity);
                // A vehicle at the end of its route stops its motion and with it its updates.
                if (e && e->motion() && e->motion()->currentMotionType() == MMotion::kFlightModelType && e->status() &&
                    e->status()->lifeStatus() == MStatus::ALIVE)
                    tally.flyingAtEnd[entity] = "type " + std::to_string(e->descriptor() ? e->descriptor()->id.objectType : -1) +
                                                ", period now " + std::to_string(e->motion()->updatePeriod()) + ", slave " +
                                                std::to_string(e->motion()->isSlave());
            }
            ui::post(main, 1374, 0, 0);
            stage = 3;
        }
        return more;
    });
    app.ExitInstance();
    plat::log::setCapture({});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(stage, 3) << fileText(root + "/error.c");
    EXPECT_EQ(listeners.size(), 25u);
    for (const std::string& m : tally.mismatches) ADD_FAILURE() << m;
    for (const std::string& l : decodeLines) ADD_FAILURE() << "logged: " << l;

    // Every entity sends its state once each update period (a slow frame of the software renderer
    // late), for as long as it is there.
    ASSERT_FALSE(tally.states.empty());
    std::string gaps;
    for (const auto& [entity, times] : tally.states) {
        const double period = tally.period[entity];
        double widest = 0;
        for (size_t i = 1; i < times.size(); ++i) widest = std::max(widest, times[i] - times[i - 1]);
        if (widest > period + tally.widestFrame + 0.05) gaps += " " + std::to_string(entity) + ":" + std::to_string(widest) + "/" + std::to_string(period);
        if (tally.flyingAtEnd.count(entity)) {
            // From the first pass after the listeners came to the last one: at each end up to a
            // period and a slow pass, since a state goes out at the first pass past its due time and
            // the two ends fall at independent phases of it (under load 19.08 s was seen against
            // 20 less one period and two passes). A state that starts or stops a period late fails.
            EXPECT_GE(times.back() - times.front(), 20.0 - 2 * (period + tally.widestFrame) - 0.05)
                << entity << ": " << tally.flyingAtEnd[entity] << ", longest pass " << tally.widestFrame << " s";
        }
    }
    EXPECT_FALSE(tally.flyingAtEnd.empty());
    EXPECT_TRUE(gaps.empty()) << "entities whose state paused:" << gaps;
    EXPECT_GT(tally.encoded[38], cockpitBefore) << "no cockpit command after " << commandsAt << " s";
    EXPECT_GT(tally.encoded[52], engineBefore) << "no engine setting after " << commandsAt << " s";
    std::string counts;
    for (const auto& [id, n] : tally.encoded) counts += " " + std::to_string(id) + "x" + std::to_string(n);
    std::fprintf(stderr, "encoded:%s; %zu entities sent their state, %zu to the end\n", counts.c_str(), tally.states.size(), tally.flyingAtEnd.size());
    plat::sys::setProgramPathOverride("");
    std::error_code ec;
    fs::remove_all(root, ec);
}
