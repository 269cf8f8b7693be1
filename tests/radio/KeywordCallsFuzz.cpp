// Bytes as a small world and keyword calls: six aircraft, vehicles and sites take their kind,
// model code, side, place, heading and flight from the first bytes; the rest is a phrase text.
// Every keyword is called with arguments cut from it, for every entity as the speaker (and for
// none), then the text itself is expanded: no crash, and no answer longer than its input allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RadioWorld.h"
#include "radio/FlightController.h"

namespace {
const char* const kFunctions[] = {"GET_ENTITY_FORMATION", "GET_ENTITY_FORMATION_WITH_POS", "GET_ENTITY_HEADING",
                                  "GET_ENTITY_DISTANCE", "GET_ENTITY_HEIGHT", "RELATIVE_ALTITUDE",
                                  "DIRECTION_AS_HOURS", "ABS_DIRECTION_AS_DEGREES", "IF", "IS", "IS_TWO_SEATER",
                                  "SPEAKER_IS", "RANDOM_VALUE", "INVOKE_PHRASE", "STR_CONCAT", "STR_CONTAINS",
                                  "STR_LENGTH", "SET_VAR", "GET_VAR"};
const char* const kVariables[] = {"THIS", "CONTROLLED_AIRCRAFT", "SHOOTING_ENTITY", "LOCKED_ON_ENTITY", "TALLY_ENTITY",
                                  "TANKER_ENTITY", "FORMATION", "FORMATION_WITH_POSITION", "PLANE_FORMATION_POS",
                                  "WAYPOINT", "TOWER_NAME", "FLIGHT_CONTROLLER_NAME", "SUBTYPE", "SPLASHED",
                                  "SPLASHING", "ENGAGED_TYPE", "FIRE_TYPE", "FOX_FIRE_TYPE", "RADAR_MISSILE_COUNT",
                                  "HEAT_MISSILE_COUNT", "FUEL_LOAD", "UP_DOWN_BOOMER", "FRIENDLY_FIRE_TYPE", "WIND"};
constexpr int kTypes[] = {1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 28, 40};
constexpr int kCodes[] = {0, 110, 120, 150, 160, 180, 210, 211, 212, 213, 219, 230, 250, 270, 290, 341, 350, 420, 565, 610};
constexpr size_t kWorld = 6;

struct World {
    World() {
        for (size_t i = 0; i < kWorld; ++i)
            things.push_back(w.aircraft(28, int(i) + 2, ("E" + std::to_string(i)).c_str(), Vec3(100000, 100000, 3000), 2));
        f1 = w.flight(5, 5, {things[0], things[1]});
        f2 = w.flight(9, 7, {things[2]});
    }
    RadioWorld w;
    std::vector<RadioAircraft*> things;
    Formation* f1 = nullptr;
    Formation* f2 = nullptr;
};

uint8_t at(const uint8_t* d, size_t n, size_t i) { return i < n ? d[i] : 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World;
    RadioWorld& w = world->w;
    size_t k = 0;
    for (RadioAircraft* e : world->things) {
        e->descriptor()->id.objectType = kTypes[at(data, size, k++) % std::size(kTypes)];
        e->descriptor()->typeCode = kCodes[at(data, size, k++) % std::size(kCodes)];
        e->descriptor()->side = at(data, size, k++) % 4;
        e->descriptor()->groundObject = at(data, size, k) & 1;
        e->model->onGround = float(at(data, size, k++) >> 7);
        const float dx = float(int8_t(at(data, size, k++))) * 900.0f;
        const float dy = float(int8_t(at(data, size, k++))) * 900.0f;
        const float z = float(at(data, size, k++)) * 60.0f - 500.0f;
        w.place(e, Vec3(100000 + dx, 100000 + dy, z), float(int8_t(at(data, size, k++))) * 0.05f);
    }
    w.terrain.height = float(at(data, size, k++)) * 20.0f;
    theFlightController->setCurrentWaypoint(int(at(data, size, k++)) - 100);
    const std::string text(reinterpret_cast<const char*>(data) + std::min(k, size), size - std::min(k, size));
    const std::string args = text.size() > 200 ? text.substr(0, 200) : text;
    // A keyword answers words, numbers and its arguments' expansions: a few times what it got.
    const size_t bound = 512 + 8 * text.size();
    w.frame(10);
    std::string out;
    MissionSoundsManager& m = MissionSoundsManager::instance();
    std::vector<CEntity*> speakers(world->things.begin(), world->things.end());
    speakers.push_back(w.player);
    speakers.push_back(nullptr);
    for (CEntity* s : speakers) {
        for (const char* f : kFunctions) {
            m.expand(out, std::string(f) + "(" + args + ")", s);
            if (out.size() > bound) __builtin_trap();
        }
        for (const char* v : kVariables) {
            m.expand(out, std::string("%") + v, s);
            if (out.size() > bound) __builtin_trap();
        }
    }
    m.expand(out, text, w.player);
    if (out.size() > bound) __builtin_trap();
    return 0;
}
