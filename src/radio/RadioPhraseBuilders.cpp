/*
 * Implements the function keywords of the phrase language and hands them to the registry through
 * registerBuilders. A call arrives at an Fn object, which runs its function with the speaker and
 * the arguments as written. The functions expand what they need through expandArg, look up
 * entities by name, read poses at the current simulation time and answer with text. Where an
 * entity, pose or formation is missing, many answer kVeto, while the yes-or-no keywords mostly
 * fall back on kFalse. SET_VAR and GET_VAR share one table.
 */
#include "radio/RadioPhraseBuilders.h"

#include <cmath>
#include <map>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/AngleDegrees.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimHelpers.h"
#include "kernel/StringHelpers.h"
#include "radio/FlightController.h"
#include "radio/PhraseKeywordRegistry.h"
#include "radio/RadioKeywords.h"
#include "radio/TowersManager.h"

namespace radiophrase {

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
float terrainHeight(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

std::string expandArg(const std::string& arg, CEntity* speaker) {
    std::string out;
    if (PhraseExpander* x = phraseExpander()) x->expand(out, arg, speaker);
    else out = arg;
    // Only the ends are trimmed: " (A, B)," becomes "A, B". Text made up of these characters alone
    // gives an empty string, which entityOfArg takes as no entity.
    const size_t first = out.find_first_not_of(" ,()");
    if (first == std::string::npos) return std::string();
    return out.substr(first, out.find_last_not_of(" ,()") - first + 1);
}

CEntity* entityOfArg(const std::string& arg, CEntity* speaker) {
    const std::string name = expandArg(arg, speaker);
    return name.empty() ? nullptr : EntityRegistry::findByName(name.c_str());
}

bool currentPose(CEntity* e, Pose& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->getLocation(SimTime(simNow()));
    return true;
}

namespace {
bool sessionSides(int& local) {
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (!mp || !isMultiplayerSession()) return false;
    local = mp->getPlayerSide(mp->localPlayer());
    return true;
}
int playerSide() { return playerEntity && playerEntity->descriptor() ? playerEntity->descriptor()->side : 0; }
}  // namespace

bool isFriendOfPlayer(const CEntity* e) {
    const int side = e && e->descriptor() ? e->descriptor()->side : 0;
    // With both descriptors known the sides are compared directly. Otherwise a multiplayer session
    // decides by the local player's side, where 0 makes everyone a friend, and outside a session
    // side 1 is the friendly one.
    if (playerEntity && playerEntity->descriptor() && e && e->descriptor())
        return isSameIdAndNotSuspended(playerSide(), side);
    int local = 0;
    if (sessionSides(local)) return local == 0 || side == local;
    return side == 1;
}

bool playerSideFriendly() {
    int local = 0;
    if (sessionSides(local)) return local == 0 || playerSide() == local;
    return playerSide() == 1;
}

namespace {
using Args = std::vector<std::string>;
constexpr double kMiles = FlightController::kMetresToMiles;
constexpr double kFeet = 3.281;

const Formation* formationOf(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->formation : nullptr;
}
int typeCode(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->getTypeCode() : 0; }
// A missing argument reads as an empty string, so handlers may ask for an index past the end.
std::string arg(const Args& a, size_t i, CEntity* speaker) { return i < a.size() ? expandArg(a[i], speaker) : std::string(); }
CEntity* entityArg(const Args& a, size_t i, CEntity* speaker) { return i < a.size() ? entityOfArg(a[i], speaker) : nullptr; }
float headingDegrees(const Pose& p) { return AngleDegrees::fromRadians(p.angles.yaw).value(); }

// One handler class per keyword, each a lambda behind a common shape.
template <typename F>
class Fn : public PhraseFunction {
public:
    explicit Fn(F f) : _f(f) {}
    std::string& call(std::string& result, CEntity* speaker, const Args& args) override {
        result = _f(speaker, args);
        return result;
    }

private:
    F _f;
};
template <typename F>
Fn<F>* make(F f) {
    return new Fn<F>(f);
}

std::string entityFormation(CEntity* s, const Args& a) {
    const Formation* f = formationOf(entityArg(a, 0, s));
    return f ? f->getCallsignName() : radiokw::kVeto;
}

std::string entityFormationWithPos(CEntity* s, const Args& a) {
    CEntity* e = entityArg(a, 0, s);
    const Formation* f = formationOf(e);
    if (!f) return radiokw::kVeto;
    // Positions count from 0 but are spoken from 1: position 0 in a formation named COLT gives
    // COLT1.
    return std::string(f->getCallsignName()) + std::to_string(e->descriptor()->formation->position + 1);
}

std::string entityHeading(CEntity* s, const Args& a) {
    Pose p;
    if (!currentPose(entityArg(a, 0, s), p)) return radiokw::kVeto;
    int e = int(headingDegrees(p));
    // Cut down to a multiple of 30, then the next multiple is answered: 47 gives 30 and so "60",
    // 350 gives 330 and so "360".
    e -= e % 30;
    return std::to_string(std::abs(e) + 30);
}

std::string entityDistance(CEntity* s, const Args& a) {
    Pose from, to;
    if (!currentPose(entityArg(a, 0, s), to)) return radiokw::kVeto;
    if (!currentPose(s, from)) return radiokw::kVeto;
    const Vec3 d(from.position.x - to.position.x, from.position.y - to.position.y, from.position.z - to.position.z);
    const int n = int(std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z) * kMiles);
    // Whole miles with the fraction dropped, then steps of five: 3 gives CLOSE_RANGE, 23 gives
    // FOR20 and 54 gives FOR50. Less than 1 mile, or 55 and more, gives kNothing, which is no
    // veto.
    if (n >= 1 && n <= 4) return "CLOSE_RANGE";
    const int m = n - n % 5;
    if (m >= 5 && m <= 50) return "FOR" + std::to_string(m);
    return radiokw::kNothing;
}

std::string entityHeight(CEntity* s, const Args& a) {
    Pose t;
    if (!currentPose(entityArg(a, 0, s), t)) return radiokw::kVeto;
    const int h = int((t.position.z - terrainHeight(t.position.x, t.position.y)) * kFeet);
    if (h < 5000) return "LOW_ALTITUDE";
    // Thousands are rounded down to a multiple of five: 12400 feet gives 12, then 10, so
    // HEIGHT_10_THOUSAND. Both 5000 and 35000 still belong to this band.
    if (h <= 35000) return "HEIGHT_" + std::to_string(h / 1000 - (h / 1000) % 5) + "_THOUSAND";
    return "HIGH";
}

std::string relativeAltitude(CEntity* s, const Args& a) {
    CEntity* b = entityArg(a, 1, s);
    Pose pa;
    if (!currentPose(entityArg(a, 0, s), pa) || !b || !b->motion()) return radiokw::kVeto;
    // First entity minus second, so the answer describes the second as seen from the first: 8000
    // against 6000 feet gives 2000 and ALT_LOW. A difference of exactly 1000 is still level.
    const double x = (pa.position.z - b->motion()->getPosition(SimTime(simNow())).z) * kFeet;
    if (std::fabs(x) <= 1000.0) return "ALT_LEVEL";
    return x > 1000.0 ? "ALT_LOW" : "ALT_HIGH";
}

// The observer (the player's entity when the argument names none) and the target's position.
bool observerAndTarget(CEntity* s, const Args& a, Pose& pose, Vec3& target, bool cached) {
    CEntity* observer = entityArg(a, 0, s);
    if (!observer) observer = playerEntity;
    if (!currentPose(observer, pose)) return false;
    CEntity* t = entityArg(a, 1, s);
    // Only the observer decides the return value. Without a target that has a motion, target keeps
    // the value the caller gave it.
    if (t && t->motion())
        target = cached ? t->motion()->getLocation(SimTime(simNow())).position : t->motion()->getPosition(SimTime(simNow()));
    return true;
}

std::string directionAsHours(CEntity* s, const Args& a) {
    static const char* const kHours[12] = {"ON_THE_NOSE!",     "RIGHT_1_OCLOCK!", "RIGHT_2_OCLOCK!", "RIGHT_3_OCLOCK!",
                                           "RIGHT_4_OCLOCK!",  "RIGHT_5_OCLOCK!", "MIDDLE_6_OCLOCK!", "LEFT_7_OCLOCK!",
                                           "LEFT_8_OCLOCK!",   "LEFT_9_OCLOCK!",  "LEFT_10_OCLOCK!", "LEFT_11_OCLOCK!"};
    Pose pose;
    Vec3 target;
    if (!observerAndTarget(s, a, pose, target, true)) return kHours[0];
    int hour = FlightController::roundToTens(FlightController::bearingDegrees(pose, target)) / 30;
    // A bearing rounded to 360 gives 12, one past the table, and means the same as 0. A rounded
    // bearing of 80 gives 80 / 30 = 2, the 2 o'clock entry.
    if (hour > 11) hour = 0;
    return kHours[hour];
}

std::string absDirectionAsDegrees(CEntity* s, const Args& a) {
    Pose pose;
    Vec3 target;
    if (!observerAndTarget(s, a, pose, target, false)) return radiokw::kVeto;
    // The bearing is relative to the observer's nose, so adding the heading makes it absolute.
    // Heading 350 and bearing 30 give 740, then 20, which rounds up to "30". A rest of exactly 15
    // rounds down, and 0 is spoken as 360.
    const int h = int(headingDegrees(pose)) + int(FlightController::bearingDegrees(pose, target)) + 360;
    int r = ((h % 360) + 360) % 360;
    const int rest = r % 30;
    r = rest > 15 ? r - rest + 30 : r - rest;
    return std::to_string(r == 0 ? 360 : r);
}

bool condition(CEntity* e, std::string c) {
    c = toUpperCopy(c);
    bool negate = false;
    // The negation applies only to a question that could be answered. An unknown word, or a
    // formation test without a formation, returns false early with or without the '!'.
    if (!c.empty() && c[0] == '!') {
        negate = true;
        c.erase(0, 1);
    }
    bool answer;
    if (c == radiokw::kTrue) answer = true;
    else if (c == radiokw::kFalse) answer = false;
    else if (c == radiokw::kGroundTarget) answer = e && e->descriptor() && e->descriptor()->groundObject != 0;
    else if (c == radiokw::kControllableFormation) {
        const Formation* f = formationOf(e);
        if (!f) return false;
        answer = f->getCallsign() >= 1 && f->getCallsign() <= 7 && isFriendOfPlayer(e);
    } else if (c == radiokw::kControlledFormation) {
        const Formation* f = formationOf(e);
        if (!f) return false;
        answer = playerEntity && f->sameFormation(playerEntity);
    } else if (c == radiokw::kTargetControlledFormation) {
        CEntity* t = e && e->brain() ? e->brain()->target() : nullptr;
        const Formation* f = formationOf(t);
        if (!f) return false;
        answer = f->getCallsign() >= 1 && f->getCallsign() <= 4 && isFriendOfPlayer(t);
    } else if (c == radiokw::kTargetTwoSeater) {
        answer = typeCode(e) == 110 || typeCode(e) == 120;
    } else {
        return false;
    }
    return negate ? !answer : answer;
}

std::string ifKeyword(CEntity* s, const Args& a) {
    if (a.empty()) return radiokw::kNothing;
    // Only the condition is expanded up front. The other arguments stay as written until a branch
    // is picked, so the branch not taken is not expanded here.
    const bool yes = condition(s, arg(a, 0, s));
    size_t from = 1, to = a.size();
    size_t elseAt = a.size();
    // The first ELSE splits the list, compared in capitals after blanks, commas and brackets are
    // removed. For c, A, ELSE, B elseAt is 2: true takes index 1, false takes index 3.
    for (size_t i = 1; i < a.size(); ++i)
        if (removeChars(a[i], " ,()") == radiokw::kElse) {
            elseAt = i;
            break;
        }
    if (yes) to = elseAt;
    else if (elseAt == a.size()) return radiokw::kNothing;
    else from = elseAt + 1;
    std::string words;
    for (size_t i = from; i < to; ++i) words += a[i] + " ";
    std::string out;
    if (PhraseExpander* x = phraseExpander()) x->expand(out, words, s);
    else out = words;
    return removeChars(out, "()");
}

std::string isKeyword(CEntity* e, const Args& a) {
    const std::string what = toUpperCopy(arg(a, 0, e));
    const auto yes = [](bool b) { return b ? radiokw::kTrue : radiokw::kFalse; };
    const int side = e && e->descriptor() ? e->descriptor()->side : 0;
    const int mine = playerEntity && playerEntity->descriptor() ? playerEntity->descriptor()->side : 0;
    if (what == "MIG") {
        const int c = typeCode(e);
        return yes(c == 150 || c == 160 || c == 170 || c == 180 || c == 210);
    }
    if (what == "FRIENDLY") return yes(e && e->descriptor() ? isSameIdAndNotSuspended(mine, side) : playerSideFriendly());
    if (what == "ENEMY") {
        if (e && e->descriptor()) return yes(isOtherIdOrSuspended(mine, side));
        int local = 0;
        MultiplayerPlayers* mp = multiplayerPlayers();
        if (mp && isMultiplayerSession()) {
            local = mp->getPlayerSide(mp->localPlayer());
            return yes((mine == 1 || mine == 2) && mine != local);
        }
        return yes(mine == 2 || mine == 3);
    }
    // An entity without a descriptor has side 0 and so counts as neutral; no entity at all does
    // not.
    if (what == "NEUTRAL") return yes(e && side == 0);
    if (what == "CLOSING") {
        Pose pose;
        if (!e || e == playerEntity || !playerEntity || !playerEntity->motion() || !currentPose(e, pose))
            return radiokw::kFalse;
        // Closing means the player lies within 30 degrees of the entity's nose; speed and range
        // play no part. 29 and 331 pass, 30 and 330 do not.
        const int b = int(FlightController::bearingDegrees(pose, playerEntity->motion()->getPosition(SimTime(simNow()))));
        return yes(b < 30 || b > 330);
    }
    if (what == "LEADER") {
        if (!formationOf(e)) return radiokw::kVeto;
        return yes(e->descriptor()->formation->position == 0);
    }
    Pose pose;
    // Any word not matched above is taken as a tower name and compared, ignoring case, with the
    // tower nearest to the entity.
    if (!theTowersManager || !currentPose(e, pose)) return radiokw::kFalse;
    const AirbaseTower* t = theTowersManager->findNearestTower(pose.position.x, pose.position.y, pose.position.z, "");
    return yes(t && toUpperCopy(t->getName()) == what);
}

std::string isTwoSeater(CEntity* s, const Args& a) {
    const int c = typeCode(entityArg(a, 0, s));
    return c == 214 || c == 120 ? radiokw::kTrue : radiokw::kFalse;
}

bool nearestTowerBusy(CEntity* s) {
    Pose pose;
    if (!theTowersManager || !currentPose(s, pose)) return false;
    const AirbaseTower* t = theTowersManager->findNearestTower(pose.position.x, pose.position.y, pose.position.z, "");
    return t && t->isBusy();
}

std::string speakerIs(CEntity* s, const Args& a) {
    const std::string kind = removeChars(toUpperCopy(arg(a, 0, s)), " ");
    const bool controllerBusy = theFlightController && theFlightController->busy();
    if (kind == "AWACS") return controllerBusy ? radiokw::kTrue : radiokw::kFalse;
    if (kind == "TOWER") return nearestTowerBusy(s) ? radiokw::kTrue : radiokw::kFalse;
    // ENTITY is the remainder: true only when neither the controller nor the nearest tower is
    // busy. AWACS and TOWER can both be true at once.
    if (kind == "ENTITY") return controllerBusy || nearestTowerBusy(s) ? radiokw::kFalse : radiokw::kTrue;
    return radiokw::kFalse;
}

std::string randomValue(CEntity* s, const Args& a) {
    if (a.empty()) return radiokw::kNothing;
    // The cast to unsigned keeps the index from going negative, and the check above keeps the
    // modulus from being 0. Only the chosen argument is expanded.
    return arg(a, unsigned(simRandom()) % a.size(), s);
}

std::string invokePhrase(CEntity* s, const Args& a) {
    if (a.size() >= 2) {
        // The second argument is resolved for the current speaker, then the phrase is expanded
        // with that entity as its speaker.
        CEntity* e = entityArg(a, 1, s);
        if (!e) return radiokw::kVeto;
        return arg(a, 0, e);
    }
    return arg(a, 0, s);
}

std::string strConcat(CEntity* s, const Args& a) {
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) out += collapseSpacesCopy(arg(a, i, s), ',');
    return out;
}

std::string strContains(CEntity* s, const Args& a) {
    // Case counts. A missing second argument is an empty string, which find locates at position 0,
    // so the answer is TRUE.
    return arg(a, 0, s).find(arg(a, 1, s)) != std::string::npos ? radiokw::kTrue : radiokw::kFalse;
}

std::string strLength(CEntity* s, const Args& a) { return std::to_string(arg(a, 0, s).size()); }

std::map<std::string, std::string>& variables() {
    // Created on first use and shared by all speakers; variable names, unlike keyword names, keep
    // their case.
    static std::map<std::string, std::string> vars;
    return vars;
}

std::string setVar(CEntity* s, const Args& a) {
    std::string value = arg(a, 1, s);
    variables()[arg(a, 0, s)] = value;
    return value;
}

// Reading an unknown name adds it with an empty value, so phraseVariableCount counts it too.
std::string getVar(CEntity* s, const Args& a) { return variables()[arg(a, 0, s)]; }
}  // namespace

size_t phraseVariableCount() { return variables().size(); }

void registerBuilders(PhraseKeywordRegistry& registry) {
    // Static, so the handlers are created once; a second call registers the same objects again.
    // The registry keeps bare pointers to them, so they must outlive it.
    static const struct {
        const char* name;
        PhraseFunction* handler;
    } kBuilders[] = {
        {"GET_ENTITY_FORMATION", make(entityFormation)},
        {"GET_ENTITY_FORMATION_WITH_POS", make(entityFormationWithPos)},
        {"GET_ENTITY_HEADING", make(entityHeading)},
        {"GET_ENTITY_DISTANCE", make(entityDistance)},
        {"GET_ENTITY_HEIGHT", make(entityHeight)},
        {"IF", make(ifKeyword)},
        {"DIRECTION_AS_HOURS", make(directionAsHours)},
        {"ABS_DIRECTION_AS_DEGREES", make(absDirectionAsDegrees)},
        {"INVOKE_PHRASE", make(invokePhrase)},
        {"IS_TWO_SEATER", make(isTwoSeater)},
        {"IS", make(isKeyword)},
        {"RANDOM_VALUE", make(randomValue)},
        {"SPEAKER_IS", make(speakerIs)},
        {"STR_CONCAT", make(strConcat)},
        {"STR_CONTAINS", make(strContains)},
        {"STR_LENGTH", make(strLength)},
        {"GET_VAR", make(getVar)},
        {"SET_VAR", make(setVar)},
        {"RELATIVE_ALTITUDE", make(relativeAltitude)},
    };
    for (const auto& b : kBuilders) registry.registerFunction(b.name, b.handler);
}

}  // namespace radiophrase
