// Bytes choose exported functions and their arguments (handles -1, 0, live or random;
// strings, buffers, sizes, delays) on a loaded mission that has our own library.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "SimApi/ScriptFrame.h"
#include "SimApi/SimApi.h"
#include "mission/MissionTestSupport.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "platform/dbg.h"
#include <cstdio>
#include <cstdlib>

namespace {

// Reads the input without owning it. Past the end each byte is 0, so an argument list begun on the
// last bytes is still completed, and the result depends on the input alone.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool empty() const { return _pos >= _size; }
    uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }
    // The first byte becomes the highest: 1, 2, 3, 4 gives 0x01020304. A short input is filled
    // with zeros at the low end.
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
};

// Holds what the arguments point to. The strings are handed out by c_str(), so they must stay
// unchanged while an input's calls run.
struct World {
    std::vector<int32_t> handles;
    std::vector<std::string> strings{"GlobalCharacter", "Truck1", "Austin2", "RoadPath", "Alpha", "", "Truck1Character"};
    char buffer[64];
};

// The values 4 and 5 both reach the default, so a third of the choices are random words. The small
// numbers of case 3 run from -8 to 247, which straddles the usual limits of counts and indices.
int32_t pickInt(Bytes& b, World& w) {
    switch (b.byte() % 6) {
    case 0: return -1;
    case 1: return 0;
    case 2: return w.handles.empty() ? 0 : w.handles[b.byte() % w.handles.size()];
    case 3: return int32_t(b.byte()) - 8;
    default: return int32_t(b.word());
    }
}

double pickDouble(Bytes& b) {
    switch (b.byte() % 7) {
    case 0: return 0.0;
    case 1: return -1.0;
    case 2: return std::numeric_limits<double>::quiet_NaN();
    case 3: return 0.005;
    case 4: return std::numeric_limits<double>::infinity();
    // Quarters from 0 to 63.75; with the three bytes 0.0, -1.0 and 0.005 above, delays fall on
    // both sides of the accepted limits.
    default: return double(b.byte()) / 4.0;
    }
}

template <class T>
T pick(Bytes& b, World& w) {
    if constexpr (std::is_same_v<T, int32_t>) return pickInt(b, w);
    else if constexpr (std::is_same_v<T, float>) return float(pickDouble(b) * 100.0);
    else if constexpr (std::is_same_v<T, double>) return pickDouble(b);
    else if constexpr (std::is_same_v<T, const char*>) {
        const uint8_t k = b.byte();
        // One byte decides both: 16 gives null, while 9 gives index 9 % 7 = 2, "Austin2".
        return k % 8 == 0 ? nullptr : w.strings[k % w.strings.size()].c_str();
    } else if constexpr (std::is_same_v<T, char*>) {
        return b.byte() % 4 == 0 ? nullptr : w.buffer;
    }
}

template <class R, class... A>
void call(R (*fn)(A...), Bytes& b, World& w) {
    // A braced list takes the bytes in argument order.
    std::tuple<A...> args{pick<A>(b, w)...};
    // A size never exceeds the buffer: a library passes the size of the buffer it owns.
    if constexpr (sizeof...(A) == 3) {
        // Only sizes above 64 are cut; zero and negative ones go through as they are. The rule
        // covers functions of three arguments whose second is the buffer, so an export with
        // another layout needs a rule of its own.
        if constexpr (std::is_same_v<std::tuple_element_t<1, std::tuple<A...>>, char*>)
            std::get<2>(args) = std::get<2>(args) > int32_t(sizeof w.buffer) ? int32_t(sizeof w.buffer) : std::get<2>(args);
    }
    std::apply(fn, args);
}

using Caller = void (*)(Bytes&, World&);
// Each entry of the list becomes a lambda without captures, which the plus sign turns into a plain
// function pointer. A new export thus joins the table by itself, but it shifts the entries behind
// it and changes what stored inputs call.
#define SIMAPI(ret, name, args) +[](Bytes& b, World& w) { call(&name, b, w); },
const Caller kCallers[] = {
#include "SimApi/SimApiExports.def"
};
#undef SIMAPI

// A session with mission M1 and its library loaded once for all inputs.
struct Fixture {
    Fixture() {
        plat::dbg::setSink([](const char*) {});
        {
            const std::string off = "IsValidWithoutDll=0";
            // If the settings lacked this line, find would give npos and replace would throw, so
            // the fixture cannot go on without its library switched on.
            tree.settings.replace(tree.settings.find(off), off.size(), "IsValidWithoutDll=1\r\nLogEntity1=Truck1");
        }
        tree.tables["missions/M1/Entity"] =
            rows({"Name|BaseObjectPtr|X|Y|Z", "E1|Thing|0|0|0", "Truck1|Thing|1000|0|0", "Austin2|Thing|1100|0|0"});
        tree.tables["missions/M1/ReactionEvent"] = rows({"Name|DebriefEventPtr|MaxExecutions|MsgPtr", "Alpha|D|1|none"});
        std::string error;
        if (!tree.generate(error)) {
            std::fprintf(stderr, "fuzz_sim_api: the fixture's tables: %s\n", error.c_str());
            std::abort();
        }
        std::filesystem::create_directories(tree.run + "/Resource/Missions/Dlls");
        std::filesystem::copy_file(VEXA_TEST_MISSION, tree.run + "/Resource/Missions/Dlls/M1.so");
        plat::sys::setWorkingDir(tree.run);
        plat::time::useVirtualClock(true);
        session = new SimSession;
        // Loading advances by one step per call until it reports 100; the limit of 200 steps keeps
        // a stuck load from hanging.
        for (int i = 0; i < 200 && theMissionLoader->loadMission(1, "Blue") < 100; ++i) {
        }
        // The order matters: handles[1], tested below, is Truck1.
        for (const char* n : {"E1", "Truck1", "Austin2"}) handles.push_back(Sim_Behavior_GetEntityId(n));
        // Without the library and its entities the input would test nothing.
        if (!theMissionLoader->globalCharacter() || handles[1] <= 0) {
            std::fprintf(stderr, "fuzz_sim_api: the fixture mission did not load with its library\n");
            std::abort();
        }
        GameEventPayload run;
        theSimGameEventHandler->postGameEvent(GameEvent::MissionStart, &run);
    }
    MissionTree tree;
    SimSession* session = nullptr;
    std::vector<int32_t> handles;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for the whole process, so changes an input makes to the
    // mission remain for later ones.
    static Fixture fixture;
    if (!fixture.session) return 0;
    World w;
    w.handles = fixture.handles;
    std::memset(w.buffer, 0, sizeof w.buffer);
    Bytes b(data, size);
    constexpr size_t kCount = sizeof kCallers / sizeof *kCallers;
    for (int i = 0; i < 64 && !b.empty(); ++i) kCallers[b.byte() % kCount](b, w);
    // The input's timers run, then go with its observations.
    for (int i = 0; i < 4; ++i) {
        // Four passes of 50 ms cover 200 ms of virtual time. Timers set for later do not fire here
        // and are dropped by the release below, so that they cannot run during another input.
        plat::time::advanceVirtualMs(50);
        theSimGameEventHandler->simulationPass();
    }
    simapi::releaseScriptObservers();
    return 0;
}
