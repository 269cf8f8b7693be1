/*
 * Turns named radio phrases into spoken words and a cockpit text line, and picks the phrase for
 * game events. The hooks for tanker calls, kills, waypoints and radar locks filter by formation,
 * side and time, then meet in playPhrase, which applies the general checks, expands the template
 * and passes the text to speak. Calls that must wait go to the simulation's event queue holding
 * entity ids, which are looked up again when the event runs. Expansion is recursive and can be
 * re-entered from keyword handlers, so its depth is kept in the singleton beside the gates, lock
 * times and splash windows.
 */
#include "radio/MissionSoundsManager.h"

#include <algorithm>
#include <string_view>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "CEntity/FormationMembership.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "SoundUnit/SpeechManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "kernel/StringHelpers.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "radio/FlightController.h"
#include "radio/RadioPhraseBuilders.h"
#include "radio/RadioPhraseVariables.h"

namespace {
bool isDelimiter(char c) { return c == ' ' || c == ','; }

// A token starts at a non-delimiter that is first in the text or follows a delimiter. "A, %B"
// gives 0 and 3. Parentheses are not delimiters, so in "F(A,B)" the starts are 0 and 4 and the A
// belongs to the token of F.
std::vector<size_t> tokenStarts(const std::string& w) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < w.size(); ++i)
        if (!isDelimiter(w[i]) && (i == 0 || isDelimiter(w[i - 1]))) starts.push_back(i);
    return starts;
}

const char* entityName(const CEntity* e) {
    const char* n = e && e->descriptor() ? e->descriptor()->name() : nullptr;
    return n ? n : "";
}

// Returns a reference, so the missing case must refer to the long-lived nullEntityId and not to a
// temporary.
const EntityId& idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }

std::string controllerVoice() { return theFlightController ? theFlightController->controllerVoicePrefix() : std::string(); }

std::string voiceOf(const CEntity* e) {
    return e && e->engineSound() ? e->engineSound()->voicePrefix() : std::string();
}

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

MissionSoundsManager& MissionSoundsManager::instance() {
    // Built on the first call. The constructor already reads the phrase properties, so the block
    // below matters when a registry appears or is replaced later.
    static MissionSoundsManager manager;
    // The registry lives with the session, made after the phrase tables are read: a new one
    // gets the keywords, and the phrase names and gates are read again.
    if (thePhraseKeywordRegistry && manager._registered != thePhraseKeywordRegistry) {
        registerRadioKeywords(*thePhraseKeywordRegistry);
        manager.readPhraseProperties();
        manager._registered = thePhraseKeywordRegistry;
    }
    return manager;
}

MissionSoundsManager::MissionSoundsManager() {
    setPhraseExpander(this);
    readPhraseProperties();
}

MissionSoundsManager::~MissionSoundsManager() {
    // Unhooks only itself, so an expander installed by someone else in the meantime stays in
    // place.
    if (phraseExpander() == this) setPhraseExpander(nullptr);
}

void MissionSoundsManager::registerRadioKeywords(PhraseKeywordRegistry& registry) {
    radiophrase::registerBuilders(registry);
    radiophrase::registerVariables(registry);
}

void MissionSoundsManager::readPhraseProperties() {
    // Also forgets the names that playPhrase added on demand and the state of running gates, so
    // every gate starts anew after a reread.
    _phraseGates.clear();
    const int count = phraseTemplateCount();
    // A negative count would become a huge size when converted, hence the clamp to 0.
    std::vector<std::string> names(size_t(std::max(count, 0)));
    int listed = count;
    if (count > 0 && !getPhraseTemplates(names.data(), listed)) listed = 0;
    const std::string path =
        readSimSettingString("Sound", "PhraseProperties", "resource\\SoundFiles\\PhraseProperties.trx");
    const plat::ini::View properties(path);
    for (int i = 0; i < listed; ++i) {
        const int seconds = int(properties.getInt("GateTimes", names[size_t(i)].c_str(), 0));
        // A null timer still marks the name as a known phrase, only without a waiting time. A
        // missing entry reads as 0 and ends up the same way.
        _phraseGates[names[size_t(i)]] = seconds >= 1 ? std::make_unique<IntervalTimer>(0.0f, float(seconds), 0) : nullptr;
    }
    _newPhrases = readSimSettingBool("Sound", "NewPhrases", true);
}

// The write position wraps at 64 while the count stops there, so the 65th phrase overwrites slot
// 0, the oldest. assign reuses the storage of the string already in the slot.
void MissionSoundsManager::record(const char* phrase) {
    _recent[_recentNext].assign(phrase);
    _recentNext = (_recentNext + 1) % _recent.size();
    _recentCount = std::min(_recentCount + 1, _recent.size());
}

namespace {
// A tanker call asked for while the gate was closed; it holds the entities by id, so one deleted
// meanwhile makes it do nothing.
class DelayRefuelMessage : public SimEvent {
public:
    DelayRefuelMessage(const EntityId& tanker, const EntityId& receiver, int type)
        : _tanker(tanker), _receiver(receiver), _type(type) {}
    int execute() override {
        CEntity* receiver = EntityRegistry::findById(_receiver);
        // Goes to deliverTankerMessage and not playTankerMessage, so the retry does not enter the
        // type a second time. If the gate is closed again, that call schedules another retry. The
        // tanker may be null here, but without a receiver nothing is done.
        if (receiver) MissionSoundsManager::instance().deliverTankerMessage(EntityRegistry::findById(_tanker), receiver, _type);
        return 1;
    }
    SimEvent* clone() const override { return new DelayRefuelMessage(_tanker, _receiver, _type); }
    std::string describe() const override {
        return "File: ..\\GlobalSimIncludes\\scl.MissionSoundsManager Class: DelayRefuelMessage";
    }
    bool rescheduleFromNow() const override { return false; }

private:
    EntityId _tanker, _receiver;
    int _type;
};
}  // namespace

bool MissionSoundsManager::playTankerMessage(CEntity* tanker, CEntity* receiver, int type) {
    // Keeps the list at 256 entries or fewer by dropping the oldest, so a long mission cannot grow
    // it without bound.
    if (_tankerMessages.size() >= 256) _tankerMessages.erase(_tankerMessages.begin());
    _tankerMessages.push_back(type);
    // Zero-filled, so the log line gets an empty name when there is no receiver or descriptor.
    char name[20] = {};
    if (receiver && receiver->descriptor()) receiver->descriptor()->copyName(name, sizeof name);
    plat::log::info("radio: tanker message %d for %s", type, name);
    return deliverTankerMessage(tanker, receiver, type);
}

// Maps the type to one or two phrases and the voice of each. The receiver is passed as the speaker
// for all of them, even when the controller or tanker voice is heard, so the speaker checks and
// keywords work on the receiver. A type outside the table, such as 4, speaks nothing but still
// returns true.
bool MissionSoundsManager::deliverTankerMessage(CEntity* tanker, CEntity* receiver, int type) {
    enum Voice { kController, kTanker, kOwn };
    static const struct {
        int type;
        const char* first;
        Voice firstVoice;
        const char* second;
    } kPhrases[] = {{0, "NO_AVAILABLE_TANKER_MESSAGE", kController, nullptr},
                    {1, "NO_CLEARENCE_TO_TANKER_MESSAGE", kTanker, nullptr},
                    {3, "REQUEST_VECTOR_TO_TANKER_MESSAGE", kOwn, nullptr},
                    {6, "VECTOR_TO_TANKER_MESSAGE", kController, nullptr},
                    {7, "REQUEST_TO_JOIN_TANKER_MESSAGE", kOwn, "CLEAR_TO_JOIN_TANKER_MESSAGE"},
                    {8, "CONNECTED_TO_TANKER_MESSAGE", kTanker, nullptr},
                    {10, "CLEAR_DISCONNECT_TANKER_MESSAGE", kTanker, nullptr},
                    {14, "CLEAR_PRE_CONTACT_TANKER_MESSAGE", kTanker, nullptr},
                    {15, "CLEAR_CONTACT_TANKER_MESSAGE", kTanker, nullptr}};
    const FormationMembership* own =
        playerEntity && playerEntity->descriptor() ? playerEntity->descriptor()->formation : nullptr;
    // Tested before the gate, so requests from other formations neither consult it nor schedule a
    // retry.
    if (!receiver || !own || !own->sameFormation(receiver)) return false;
    const double now = simNow();
    if (_tankerGate.isWaiting(now)) {
        if (theSimGameEventHandler) {
            auto* event = new DelayRefuelMessage(idOf(tanker), idOf(receiver), type);
            // The handler takes the event over only when scheduling succeeds; on failure it still
            // belongs to this method and must be deleted here.
            if (!theSimGameEventHandler->scheduleEvent(event, now + 3.0, 0.0)) delete event;
        }
        return false;
    }
    const std::string tankerVoice = theFlightController ? theFlightController->refuelVoicePrefix() : std::string();
    auto voice = [&](Voice v) {
        return v == kController ? controllerVoice() : v == kTanker ? tankerVoice : voiceOf(receiver);
    };
    for (const auto& p : kPhrases) {
        if (p.type != type) continue;
        playPhrase(p.first, receiver, voice(p.firstVoice).c_str(), false, 0);
        // Type 7 is the one with an answer: the receiver asks in its own voice, then the tanker
        // clears it in the tanker's voice.
        if (p.second) playPhrase(p.second, receiver, tankerVoice.c_str(), false, 0);
    }
    return true;
}

void MissionSoundsManager::playBoomerDirections(const Vec3& offset, CEntity* tanker) {
    _boomerOffset = offset;
    // Counts requests, so it rises even when playPhrase then refuses the call.
    ++_boomerCalls;
    // The boom operator speaks from the tanker in the tanker's voice; the phrase's keyword reads
    // the offset kept above.
    const std::string tankerVoice = theFlightController ? theFlightController->refuelVoicePrefix() : std::string();
    playPhrase("BOOMER_DIRECTION_MESSAGE", tanker, tankerVoice.c_str(), false, 0);
}

std::vector<std::string> MissionSoundsManager::phrases() const {
    std::vector<std::string> out;
    out.reserve(_recentCount);
    // The oldest entry lies _recentCount slots behind the write position; adding the ring size
    // first keeps the unsigned sum from wrapping. With 3 entries the first index is (3 + 64 - 3) %
    // 64 = 0; with a full ring and the write position at 5 it is 5.
    for (size_t i = 0; i < _recentCount; ++i) out.push_back(_recent[(_recentNext + _recent.size() - _recentCount + i) % _recent.size()]);
    return out;
}

int MissionSoundsManager::playPhrase(const char* phrase, CEntity* speaker, const char* voiceFolder, bool force,
                                     int display) {
    // Recorded ahead of every check, which is why phrases() also lists refused calls.
    if (phrase) record(phrase);
    if (!_active || !speaker) return -1;
    // Forced calls exist for speakers that are already lost, such as a downed wingman, whose life
    // status would otherwise silence the report. The activity, run state and gate checks below
    // still apply to them.
    if (!force) {
        const int life = speaker->status() ? speaker->status()->lifeStatus() : MStatus::ALIVE;
        if (life == MStatus::DESTROYED || life == MStatus::KILLED || life == MStatus::NOT_ACTIVE || !playerEntity)
            return -1;
    }
    if (!phrase || phrase[0] == '@' || !_newPhrases) return -1;
    if (!theSimGameEventHandler || theSimGameEventHandler->runState() != SimGameEventHandler::Running) return -1;
    auto gate = _phraseGates.find(std::string_view(phrase));
    // A name seen for the first time is entered without a timer. From then on it counts as a known
    // phrase, both for isPhraseName and for expandAt, until the properties are read again.
    if (gate == _phraseGates.end()) gate = _phraseGates.emplace(phrase, nullptr).first;
    if (gate->second && gate->second->isWaiting(simNow())) return -1;
    // Branches off after the gate, so the per-phrase waiting time holds in this mode as well.
    if (isAllOutWarGame()) return playAllOutWarPhrase(phrase, speaker);
    const std::string text = expandedText(phrase, speaker);
    // An '@' left anywhere in the expanded text blocks the whole phrase, so a keyword or template
    // can veto a call by producing one.
    if (text.empty() || text.find('@') != std::string::npos) return -1;
    std::string voice = voiceFolder ? voiceFolder : "";
    // Falls back from the caller's folder to the speaker's voice and then to the player's. If all
    // are empty, speak still runs with an empty prefix.
    if (voice.empty()) voice = voiceOf(speaker);
    if (voice.empty()) voice = voiceOf(playerEntity);
    return speak(text, voice, display, speaker, phrase);
}

std::string MissionSoundsManager::expandedText(const std::string& templateName, CEntity* speaker) {
    std::string out;
    expand(out, getPhraseTemplate(templateName), speaker);
    // Parentheses are removed only here, after expansion, because the template language needs them
    // to find calls and their arguments.
    return removeChars(collapseSpacesCopy(out, ','), "()");
}

int MissionSoundsManager::speak(const std::string& text, const std::string& voice, int display, CEntity* speaker,
                                const char* phrase) {
    // A voice folder comes from data or the network: it must stay inside the sound folder.
    const std::string folder = theSpeechManager ? theSpeechManager->soundFolder() : std::string(".\\");
    // The voice is a prefix and may end in a separator or in part of a file name. The added letter
    // makes it name a file, so "Stitched\Austin\pa_" is checked as "Stitched\Austin\pa_x".
    if (!voice.empty() && resolveUnder(folder, voice + "x").empty()) {
        plat::log::warning("radio: voice \"%s\" leaves the sound folder; %s not spoken", voice.c_str(), phrase);
        return -1;
    }
    if (!thePhraseKeywordRegistry) return -1;
    thePhraseKeywordRegistry->queueWords(toUpperCopy(text));
    std::string shown;
    // Plays the words queued just above, so the two calls must stay in this order. It also fills
    // in the text for the cockpit line, which is shown whatever the result is.
    const int result = thePhraseKeywordRegistry->playQueuedWords(nullptr, shown, voice);
    if (voice.empty())
        plat::log::info("radio: %s %s", entityName(speaker), phrase);
    else
        plat::log::info("radio: %s %s in \"%s\"", entityName(speaker), phrase, voice.c_str());
    if (playerCockpit) {
        if (display != 0)
            playerCockpit->displayTextMessage(shown.c_str(), 3, 1, display);
        else
            playerCockpit->displayTextMessage(shown.c_str(), 0, 0, 0);
    }
    return result;
}

int MissionSoundsManager::playAllOutWarPhrase(const char* phrase, CEntity* speaker) {
    if (!speaker || !playerEntity) return -1;
    const std::string upper = toUpperCopy(phrase);
    // rfind with position 0 tests only the beginning, so names with a suffix match too.
    // MULTIPLE_SPLASH_MESSAGE does not begin with any of the three names and stays silent in this
    // mode.
    const bool splash = upper.rfind("SPLASH_MESSAGE", 0) == 0;
    if (upper.rfind("RADAR_LOCK_MESSAGE", 0) != 0 && upper.rfind("WEAPON_FIRE_MESSAGE", 0) != 0 && !splash) return -1;
    if (splash && speaker != playerEntity) return -1;
    // The mode has its own templates: SPLASH_MESSAGE is looked up as AOW_SPLASH_MESSAGE. The
    // prefix goes on the name as the caller wrote it, not on the upper-case copy.
    const std::string text = expandedText(std::string("AOW_") + phrase, speaker);
    if (text.empty() || text.find('@') != std::string::npos) return -1;
    return speak(text, "Stitched\\Austin\\pa_", 0, speaker, phrase);
}

// --- the phrase template language ---------------------------------------------------------------

bool MissionSoundsManager::isFunctionCallToken(std::string_view text) {
    const size_t open = text.find('(');
    if (open == std::string_view::npos) return false;
    size_t limit = text.find(' ');
    if (limit != std::string_view::npos) limit = std::min(limit, text.find(','));
    return limit == std::string_view::npos || open < limit;
}

// Finds the matching parenthesis by counting depth. "F(A G(B)) C" gives 9, just past the outer
// one. A call that is never closed takes the rest of the text.
size_t MissionSoundsManager::callTextLength(std::string_view text) {
    const size_t open = text.find('(');
    if (open == std::string_view::npos) return text.size();
    int depth = 1;
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return i + 1;
    }
    return text.size();
}

std::string MissionSoundsManager::evaluateVariable(const std::string& name, CEntity* speaker) {
    std::string result;
    if (thePhraseKeywordRegistry)
        thePhraseKeywordRegistry->evaluateVariable(result, speaker, !name.empty() && name[0] == '%' ? name.substr(1) : name);
    return result;
}

std::string MissionSoundsManager::evaluateFunctionCall(const std::string& name, const std::vector<std::string>& args,
                                                       CEntity* speaker) {
    std::string result;
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->callFunction(result, speaker, name, args);
    return result;
}

void MissionSoundsManager::expand(std::string& out, const std::string& source, CEntity* speaker) {
    // Handlers expand texts of their own through here: the depth counts across them, so a
    // template naming itself, directly or through calls, ends at the limit with nothing.
    if (_depth >= kMaxDepth) {
        if (!_overflowed)
            plat::log::warning("radio: phrase \"%s\" nests deeper than %d levels; not spoken", source.c_str(), kMaxDepth);
        // Stays set while the nested calls return, so the warning is logged once and the outermost
        // call knows the text is incomplete.
        _overflowed = true;
        out.clear();
        return;
    }
    ++_depth;
    expandAt(out, source, speaker, _depth);
    --_depth;
    // Only the outermost call resets the flag and empties the result. Inner calls may already have
    // added text around the gap, and that partial phrase must not be spoken.
    if (_depth == 0 && _overflowed) {
        _overflowed = false;
        out.clear();
    }
}

void MissionSoundsManager::expandAt(std::string& out, const std::string& source, CEntity* speaker, int) {
    // Cleared before the source is read, so out and source must be different strings.
    out.clear();
    const std::string bare = removeChars(source, " ,()");
    if (bare.empty()) return;
    // A source that is nothing but a phrase name is replaced by that phrase's template: "(NAME)"
    // is looked up as NAME. It goes through expand and not expandAt, so it counts as a nesting
    // level.
    if (_phraseGates.find(bare) != _phraseGates.end()) {
        expand(out, getPhraseTemplate(bare), speaker);
        return;
    }
    std::string w = source;
    collapseSpacesAround(w, ',');
    const std::vector<size_t> starts = tokenStarts(w);
    const size_t n = starts.size();
    std::string result;
    size_t k = 0;
    while (k < n) {
        const size_t q = starts[k];
        const size_t next = k + 1 < n ? starts[k + 1] : w.size();
        if (w[q] == '%') {
            result += ' ';
            // Delimiters and parentheses around the name are dropped, so a comma after a variable
            // does not reach the result.
            result += evaluateVariable(removeChars(w.substr(q + 1, next - q - 1), " ,()"), speaker);
            ++k;
            continue;
        }
        const std::string_view rest = std::string_view(w).substr(q);
        if (!isFunctionCallToken(rest)) {
            result += ' ';
            // Copies up to the next token, so unlike a variable a plain word keeps the comma
            // behind it. Doubled spaces are collapsed at the end.
            result.append(w, q, next - q);
            ++k;
            continue;
        }
        // Cuts the call into arguments at token starts and leaves them unexpanded for the handler.
        // Separators stay attached: "F(A,B)" has length 6, x begins at 2 and the next token is at
        // 4, so "A," is cut in the loop. No token is left, so the remainder "B)" is added after
        // it. "F(A)" has no further token and gives "A"; "F()" gives one empty argument.
        const size_t length = callTextLength(rest);
        const std::string_view call = rest.substr(0, length);
        const size_t open = call.find('(');
        const std::string name(call.substr(0, open));
        // Token positions from here on are counted from the call's start.
        size_t j = k + 1;
        auto rel = [&](size_t i) { return starts[i] - q; };
        size_t x = open + 1;
        if (j < n && rel(j) < x) x = rel(j);
        std::vector<std::string> args;
        size_t a = x;
        while (x < length) {
            const std::string_view from = call.substr(x);
            if (isFunctionCallToken(from)) {
                // A nested call is taken whole, and the tokens inside it are skipped so that its
                // own separators do not split it.
                a = x + callTextLength(from);
                while (j < n && rel(j) < a) ++j;
            } else if (j >= n) {
                a = length - 1;
            } else {
                a = std::min(length - 1, rel(j));
                if (rel(j) < length) ++j;
            }
            // Keeps a from falling behind x, since the unsigned length a - x would wrap.
            a = std::max(a, x);
            std::string arg(call.substr(x, a - x));
            args.push_back(collapseSpacesAround(arg, ','));
            if (j >= n || rel(j) >= length) break;
            x = a;
        }
        // The loop stops once no further token starts inside the call, which can leave the last
        // token uncut. If a already stands on the closing parenthesis, nothing remains.
        if (a < length - 1) args.emplace_back(call.substr(a));
        result += ' ';
        result += evaluateFunctionCall(name, args, speaker);
        while (j < n && rel(j) < length) ++j;
        // Resumes at the first token after the call, so arguments are not read again as words of
        // the phrase.
        k = j;
    }
    out = collapseSpacesCopy(result, ',');
}

// --- combat calls ---------------------------------------------------------------------------------

namespace {

// A missing entity or descriptor gives false, so callers treat an unknown side as not friendly.
bool sameSide(const CEntity* a, const CEntity* b) {
    return a && b && a->descriptor() && b->descriptor() && isSameIdAndNotSuspended(a->descriptor()->side, b->descriptor()->side);
}

// Runs once, 2 s after a kill; holds the entities by id, so one deleted meanwhile ends it.
class DelayedSplashPhraseEvent : public SimEvent {
public:
    DelayedSplashPhraseEvent(const EntityId& shooter, const EntityId& victim) : _shooter(shooter), _victim(victim) {}
    int execute() override {
        MissionSoundsManager::instance().sayDelayedSplash(_shooter, _victim);
        return 1;
    }
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "Delayed Splash Phrase"; }
    bool rescheduleFromNow() const override { return true; }

private:
    EntityId _shooter, _victim;
};
}  // namespace

bool MissionSoundsManager::isFriendlyFlightMember(const CEntity* e) {
    if (!e || !e->descriptor() || !e->descriptor()->formation || !e->descriptor()->formation->formation) return false;
    const int callsign = e->descriptor()->formation->formation->getCallsign();
    if (callsign < 1 || callsign > 4) return false;
    // Without a player there is no side to compare with, so the callsign alone decides.
    return !playerEntity || sameSide(e, playerEntity);
}

bool MissionSoundsManager::isGroundedOrSlow(CEntity* e) {
    if (!e || !e->descriptor()) return true;
    const int life = e->status() ? e->status()->lifeStatus() : MStatus::ALIVE;
    // Comes before the motion test, so an entity out of play gives true even if it has no motion;
    // one still in play without motion gives false.
    if (life == MStatus::DESTROYED || life == MStatus::KILLED || life == MStatus::NOT_ACTIVE) return true;
    const int type = e->descriptor()->id.objectType;
    if (!e->motion()) return false;
    if (type == 3 || type == 28) return e->motion()->getParameter(27, SimTime(simNow())) != 0.0f;
    if (type == 2) return e->motion()->speed(SimTime(simNow())) < 10.0f;
    return false;
}

CEntity* MissionSoundsManager::getLastShooter() const { return EntityRegistry::findById(_lastShooter); }
CEntity* MissionSoundsManager::getLastVictim() const { return EntityRegistry::findById(_lastVictim); }

void MissionSoundsManager::onFriendlyFire(CEntity* shooter, CEntity* victim) {
    // Compares ids, not pointers, and ends the call for any shooter but the player. The victim is
    // the one who speaks.
    if (!shooter || !playerEntity || !(idOf(shooter) == idOf(playerEntity))) return;
    if (_friendlyFireGate.isWaiting(simNow())) return;
    if (sameSide(victim, shooter)) playPhrase("SHOOTING_FRIENDLY_MESSGAGE", victim, "Stitched\\General\\", false, 0);
}

int MissionSoundsManager::onMissionMessage(int type, CEntity* first, CEntity* second) {
    if (type == 6) {
        onSplash(first, second);
        return -1;
    }
    if (type == 8 && isFriendlyFlightMember(first))
        return playPhrase("WINGMAN_CRASH_MESSAGE", first, controllerVoice().c_str(), true, 0);
    return -1;
}

void MissionSoundsManager::onSplash(CEntity* shooter, CEntity* victim) {
    if (!shooter || !victim) return;
    // Tested before the shooter, so a flight member shot down by another member is reported as a
    // loss and not as a splash.
    if (isFriendlyFlightMember(victim)) {
        _lastShooter = idOf(shooter);
        _lastVictim = idOf(victim);
        playPhrase("WINGMAN_DOWN_MESSAGE", victim, controllerVoice().c_str(), true, 0);
        return;
    }
    if (!isFriendlyFlightMember(shooter) && !(isAllOutWarGame() && shooter == playerEntity)) return;
    const uint32_t s = idOf(shooter).packed(), v = idOf(victim).packed();
    const double now = simNow();
    auto window = _splashWindowEnds.find(s);
    // Must be stored before the window test returns: the delayed call detects further kills by
    // comparing its own victim with this one. A kill at 100 s opens a window to 110 and a call at
    // 102. A second kill at 101 only replaces the victim here, and the call at 102 becomes the
    // multiple one.
    _splashVictims[s] = v;
    if (window != _splashWindowEnds.end() && window->second > now) return;
    _splashWindowEnds[s] = now + 10.0;
    if (theSimGameEventHandler) {
        auto* event = new DelayedSplashPhraseEvent(idOf(shooter), idOf(victim));
        if (!theSimGameEventHandler->scheduleEvent(event, now + 2.0, 0.0)) delete event;
    }
}

void MissionSoundsManager::sayDelayedSplash(const EntityId& shooterId, const EntityId& victimId) {
    CEntity* shooter = EntityRegistry::findById(shooterId);
    CEntity* victim = EntityRegistry::findById(victimId);
    if (!shooter || !victim) return;
    const uint32_t s = shooterId.packed();
    const bool single = _splashVictims[s] == victimId.packed();
    // Closes the window early after a single kill, so one at 103 s gets its own call. After a
    // multiple call the window runs to its end, and kills until then add no further call.
    if (single) _splashWindowEnds[s] = simNow();
    _lastShooter = shooterId;
    _lastVictim = victimId;
    playPhrase(single ? "SPLASH_MESSAGE" : "MULTIPLE_SPLASH_MESSAGE", shooter, voiceOf(shooter).c_str(), false, 0);
}

int MissionSoundsManager::playWaypointReport(CEntity* entity, int, int waypointKind) {
    if (!isFriendlyFlightMember(entity)) return -1;
    const std::string voice = voiceOf(entity);
    // The nonzero display value makes speak use the highlighted form of the text line.
    if (waypointKind == 11) return playPhrase("IP_WAYPOINT_MESSAGE", entity, voice.c_str(), false, 1500);
    return playPhrase("PASSING_WAYPOINT_MESSAGE", entity, voice.c_str(), false, 0);
}

namespace {
// Runs once, 2 s after a lock; holds the entities by id, so one deleted meanwhile ends it.
class RadarLockPhraseEvent : public SimEvent {
public:
    // The voice is settled when the lock is reported and travels with the event; sayRadarLock does
    // not choose it again.
    RadarLockPhraseEvent(const EntityId& locker, const EntityId& target, std::string voice)
        : _locker(locker), _target(target), _voice(std::move(voice)) {}
    int execute() override {
        MissionSoundsManager::instance().sayRadarLock(_locker, _target, _voice);
        return 1;
    }
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "Radar lock phrase"; }
    bool rescheduleFromNow() const override { return true; }

private:
    EntityId _locker, _target;
    std::string _voice;
};

// The player counts as a member even without a formation.
bool inPlayerFormation(const CEntity* e) {
    if (!e || !playerEntity) return false;
    if (e == playerEntity) return true;
    const FormationMembership* own = playerEntity->descriptor() ? playerEntity->descriptor()->formation : nullptr;
    return own && own->sameFormation(e);
}
}  // namespace

// Covers two cases: a member of the player's formation locks an opponent, or an opponent locks a
// member. The member's voice is used both times, while the phrase is later expanded with the
// locker as speaker. The other side must not be grounded or slow.
void MissionSoundsManager::playPhraseTemplate(CEntity* locker, CEntity* target) {
    if (locker && target) ++_targetReports;
    if (!target || !locker || !locker->descriptor() || sameSide(locker, target)) return;
    std::string voice;
    if (inPlayerFormation(locker) && !isGroundedOrSlow(target))
        voice = voiceOf(locker);
    else if (inPlayerFormation(target) && !isGroundedOrSlow(locker))
        voice = voiceOf(target);
    else
        return;
    if (!theSimGameEventHandler) return;
    auto* event = new RadarLockPhraseEvent(idOf(locker), idOf(target), voice);
    if (!theSimGameEventHandler->scheduleEvent(event, simNow() + 2.0, 0.0)) delete event;
}

void MissionSoundsManager::sayRadarLock(const EntityId& lockerId, const EntityId& targetId, const std::string& voice) {
    CEntity* locker = EntityRegistry::findById(lockerId);
    CEntity* target = EntityRegistry::findById(targetId);
    if (!locker || !target) return;
    // The own-flight and enemy-flight records belong to one player entity. A clock that went
    // back is a new mission, whose player may carry the same id: its times would silence the
    // calls for as long as the last mission ran, so every record starts afresh.
    const double checked = simNow();
    if (checked < _lastLockCheck) {
        _singleLockTimes.clear();
        _lastLocker = EntityId();
        // Makes a player with a real id fail the comparison below, where the two maps tied to the
        // player are then cleared.
        _lockPlayer = EntityId();
    }
    _lastLockCheck = checked;
    if (!(idOf(playerEntity) == _lockPlayer)) {
        _ownLockTimes.clear();
        _enemyFormationLocks.clear();
        _lockPlayer = idOf(playerEntity);
    }
    if (locker != playerEntity) {
        if (lockerId == _lastLocker) return;
        // The lock must still hold after the delay: if the locker has turned to another target,
        // the call is dropped.
        if (!locker->brain() || locker->brain()->target() != target) return;
        const double now = simNow();
        const uint32_t key = lockerId.packed();
        const FormationMembership* theirs = locker->descriptor() ? locker->descriptor()->formation : nullptr;
        if (inPlayerFormation(locker)) {
            auto at = _ownLockTimes.find(key);
            // With a call at 100 s the stored time is 130, and the same member is silent up to and
            // including 130. The time is stored before playPhrase, so a refused phrase uses up the
            // interval too.
            if (at != _ownLockTimes.end() && !(now > at->second)) return;
            _ownLockTimes[key] = now + 30.0;
        } else {
            if (sameSide(locker, playerEntity)) return;
            if (theirs && theirs->formation) {
                const int number = theirs->formation->getNumber();
                // Only the presence of the number counts; the stored time is not read. One
                // aircraft's lock therefore silences its whole formation until the map is cleared.
                if (_enemyFormationLocks.count(number)) return;
                _enemyFormationLocks[number] = now + 60.0;
            } else {
                auto at = _singleLockTimes.find(key);
                if (at != _singleLockTimes.end() && !(now > at->second)) return;
                _singleLockTimes[key] = now + 60.0;
            }
        }
    }
    playPhrase("RADAR_LOCK_MESSAGE", locker, voice.c_str(), false, 0);
    // Also set for the player's own locks, which skip the limits above. A lock by the player
    // between two by the same aircraft thus lifts the repeat check, but not the time limits.
    _lastLocker = lockerId;
}
