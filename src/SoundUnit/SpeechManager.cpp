/*
 * Turns requests by sound id, file name or phrase into calls on the sound unit. The load step
 * parses the property text into records, fetches the preloaded waves and reserves one channel per
 * non-zero group; mission start then gets the slot channels that speech needs. An event plays from
 * its preloaded media, or streams its file when it has none. Group volumes feed each new event's
 * volume, while sounds already playing pick up a change through their per-frame update, which must
 * run before the end-of-frame call clears the change flags. Without a sound unit, requests are
 * still recorded but nothing plays.
 */
#include "SoundUnit/SpeechManager.h"

#include <cctype>
#include <string>

#include "SoundUnit/PhraseBuilder.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "SoundUnit/SoundNames.h"
#include "SoundUnit/SoundUnit.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/log.h"

// Neither the constructor nor the destructor touches this pointer, so whoever sets it must also
// clear it.
SpeechManager* theSpeechManager = nullptr;

namespace {
// The voices, categories and stops each list keeps, the latest last.
constexpr size_t kRemembered = 64;

// Guards the arrays indexed by group; record groups may lie outside them, such as 101.
bool validGroup(int group) { return group >= 0 && group < SpeechManager::kGroupCount; }

// Drops the oldest entry before adding, so a list stays within 64 entries and the capacity the
// constructor reserved. Repeated values are kept.
template <class T>
void remember(std::vector<T>& list, T value) {
    if (list.size() >= kRemembered) list.erase(list.begin());
    list.push_back(value);
}

// The cast matters: std::isdigit is undefined for negative values, which a plain char above 127
// can have.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Moves the cursor to the next digit, or to a sign followed by a digit.
bool toNumber(const char*& c) {
    for (; *c; ++c)
        if (isDigit(*c) || ((*c == '+' || *c == '-') && isDigit(c[1]))) return true;
    return false;
}

// Skips any text before the number, and fails only when no digit is left in the line. The cursor
// ends just behind the number, ready for the next field.
bool readInt(const char*& c, int& out) {
    if (!toNumber(c)) return false;
    bool neg = false;
    if (*c == '+' || *c == '-') neg = *c++ == '-';
    long v = 0;
    while (isDigit(*c)) {
        // Further digits are consumed but dropped once v reaches 100000000, so v stays at or below
        // 999999999 and fits an int: "1234567890" gives 123456789.
        if (v < 100000000) v = v * 10 + (*c - '0');
        ++c;
    }
    out = int(neg ? -v : v);
    return true;
}

// Parses by hand, so the decimal point does not depend on the locale. "-0.75" builds 7 * 0.1 + 5 *
// 0.01 and then negates; a second point ends the number.
bool readFloat(const char*& c, float& out) {
    if (!toNumber(c)) return false;
    bool neg = false;
    if (*c == '+' || *c == '-') neg = *c++ == '-';
    double v = 0.0, scale = 1.0;
    bool fraction = false;
    for (; isDigit(*c) || (*c == '.' && !fraction); ++c) {
        if (*c == '.') {
            fraction = true;
            continue;
        }
        if (fraction) {
            scale *= 0.1;
            v += (*c - '0') * scale;
        } else if (v < 1e12) {
            v = v * 10.0 + (*c - '0');
        }
    }
    out = float(neg ? -v : v);
    return true;
}

// Returns the first letter of the next word and skips the rest, so "Yes" and "Y" read alike. At
// the end of the line it returns a null character, which the caller maps to its defaults.
char readLetter(const char*& c) {
    while (*c == ' ' || *c == '\t') ++c;
    const char first = *c;
    while (*c && *c != ' ' && *c != '\t') ++c;
    return first;
}

bool yes(char c) { return c == 'Y' || c == 'y'; }
}  // namespace

// Fields are read by position through one moving cursor: names, four words, two integers, four
// floats, then the wave name. Returns the number of records added, not counting ids already in the
// map.
int parseSoundProperties(const std::string& text, std::unordered_map<uint32_t, SoundProperties>& out,
                         const std::string& fileForLog) {
    int added = 0;
    bool shortLogged = false, longLogged = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Only the first 2047 characters of a line are parsed; the next line still starts after
        // the real line end.
        std::string line = text.substr(pos, std::min<size_t>(end - pos, 2047));
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const char* c = line.c_str();
        SoundProperties p;
        const int category = parseCategoryName(c);
        p.soundId = parseGroupName(category, c);
        // The declarators run left to right, so their order here is the order of the words in the
        // line.
        const char kind = readLetter(c), preload = readLetter(c), loop = readLetter(c), threeD = readLetter(c);
        float inside = 0, outside = 0;
        // The short-circuit keeps the field order and stops at the first missing number; the
        // half-filled record is then dropped.
        if (!readInt(c, p.group) || !readInt(c, p.variants) || !readFloat(c, inside) || !readFloat(c, outside) ||
            !readFloat(c, p.minDistance) || !readFloat(c, p.maxDistance)) {
            if (!shortLogged) plat::log::warning("sound: %s: a line short of its numbers is skipped", fileForLog.c_str());
            shortLogged = true;
            continue;
        }
        while (*c == ' ' || *c == '\t') ++c;
        // The rest of the line is the name, inner spaces included; trailing blanks were trimmed
        // above.
        p.wave = c;
        if (p.wave.size() > SpeechManager::kMaxWaveName) {
            if (!longLogged)
                plat::log::warning("sound: %s: a wave name of %zu characters is skipped", fileForLog.c_str(), p.wave.size());
            longLogged = true;
            continue;
        }
        // Upper case only: E gives 1, F gives 2, S or V gives 3, anything else 0.
        p.kind = kind == 'E' ? 1 : kind == 'F' ? 2 : (kind == 'S' || kind == 'V') ? 3 : 0;
        // C and T select the two looping modes; any other letter, or none, plays once.
        p.loopMode = loop == 'C' ? 0 : loop == 'T' ? 2 : 1;
        p.preload = yes(preload);
        p.threeD = yes(threeD);
        p.insideVolume = inside;
        p.outsideVolume = outside;
        // Media has five entries and variants index it, so a count of 9 becomes 5 and a negative
        // one 0.
        p.variants = std::clamp(p.variants, 0, 5);
        if (out.emplace(p.soundId, p).second) ++added;
    }
    return added;
}

SpeechManager::SpeechManager(SoundUnit* soundUnit) : _soundUnit(soundUnit) {
    // Whole from the start: the cockpit's warnings play many times a minute, and the lists grew
    // in steps over the first minutes of a flight.
    _voices.reserve(kRemembered);
    _stopped.reserve(kRemembered);
    _categories.reserve(kRemembered);
    _groupVolume.fill(1.0f);
    // -1 marks a group as not muted. A saved volume of 0 or more, 0 included, means muted.
    _savedVolume.fill(-1.0f);
}

// Releases no channels: the slot channels go back in endMission, and the group channels stay
// allocated on the sound unit.
SpeechManager::~SpeechManager() = default;

const SoundProperties* SpeechManager::properties(uint32_t soundId) const {
    auto it = _props.find(soundId);
    return it == _props.end() ? nullptr : &it->second;
}

int SpeechManager::groupChannel(int group) const {
    auto it = _groupChannels.find(group);
    return it == _groupChannels.end() ? -1 : it->second;
}

// Calling it again keeps existing records and group channels, since both are added only where
// missing.
bool SpeechManager::load(const std::string& folder) {
    _folder = folder.empty() ? ".\\SoundFiles\\" : folder;
    if (_folder.back() != '\\' && _folder.back() != '/') _folder += '\\';
    if (!plat::fs::isDirectory(_folder)) {
        plat::log::info("sound: no sound folder \"%s\"; voice events are silent", _folder.c_str());
        return false;
    }
    std::string text;
    if (plat::fs::readFile(_folder + "SoundProp.trx", text)) parseSoundProperties(text, _props, "SoundProp.trx");
    readPhraseParticles(_folder + "PhraseParticalsData.trx");
    readPhraseTemplates(_folder + "PhraseTemplates.trx");
    // Without a sound unit the records and phrase tables are still usable, so this counts as
    // success.
    if (!_soundUnit) return true;
    int preloaded = 0;
    for (auto& [id, p] : _props) {
        if (!p.preload) continue;
        const int n = p.variants;
        for (int v = 0; v < std::max(1, n); ++v) {
            // With variants 3, wave "x" loads x01.wav to x03.wav into media 0 to 2; with 0, x.wav
            // goes into media 0.
            const std::string name = n > 0 ? plat::crt::format("%s%02d", p.wave.c_str(), v + 1) : p.wave;
            const std::string path = resolveUnder(_folder, name + ".wav");
            // A 0 marks a wave that could not be loaded, and playVoice stays silent for it.
            p.media[size_t(v)] = path.empty() ? 0 : _soundUnit->loadMedia(path, p.threeD, 1);
            if (p.media[size_t(v)]) ++preloaded;
        }
    }
    for (const auto& [id, p] : _props) {
        // Group 0 needs no channel of its own. If allocation fails, the next record of the same
        // group tries again.
        if (p.group == 0 || _groupChannels.count(p.group)) continue;
        int index = -1;
        if (_soundUnit->allocateChannel(&index, false)) _groupChannels[p.group] = index;
    }
    plat::log::info("sound: %zu voice events, %d waves preloaded, %zu group channels", _props.size(), preloaded,
                    _groupChannels.size());
    return true;
}

void SpeechManager::startMission() {
    for (int s = 0; s < kSlotCount; ++s) {
        Slot& slot = _slots[size_t(s)];
        // Gives back a channel still held from an earlier start, so two starts without an
        // endMission between them do not leak it.
        if (_soundUnit && slot.channel >= 0) _soundUnit->releaseChannel(slot.channel);
        slot.channel = -1;
        slot.handle = 0;
        int index = -1;
        if (_soundUnit && _soundUnit->allocateChannel(&index, true)) {
            slot.channel = index;
            const std::string key = plat::crt::format("Channel%02dVolume", s);
            // Keys run from Channel00Volume to Channel02Volume, with 1.0 as default. A slot that
            // got no channel keeps its former volume.
            slot.volume = readSimSettingFloat("Sound", key.c_str(), 1.0f);
        }
    }
    setListener(-4000000.0f, 5000000.0f, 4448444.0f, 0, 0, 0, 0, 1, 0);
    for (int g = 0; g < kGroupCount; ++g) unmuteGroup(g);
}

// Clearing the channels makes slot speech answer 0 until the next startMission. Group channels
// survive for the next mission.
void SpeechManager::endMission() {
    for (Slot& slot : _slots) {
        if (_soundUnit && slot.channel >= 0) _soundUnit->releaseChannel(slot.channel);
        slot.channel = -1;
        slot.handle = 0;
    }
    if (_soundUnit) _soundUnit->stopAll();
}

void SpeechManager::pauseAll() {
    if (_soundUnit) _soundUnit->pauseAll();
}

void SpeechManager::resumeAll() {
    if (_soundUnit) _soundUnit->resumeAll();
}

// Works by muting, unlike pauseAll. The flag is kept even without a sound unit, so the returned
// previous state stays right.
bool SpeechManager::setPaused(bool paused) {
    const bool previous = _allMuted;
    if (_soundUnit) paused ? _soundUnit->muteAll() : _soundUnit->unmuteAll();
    _allMuted = paused;
    return previous;
}

void SpeechManager::setMute(bool on) {
    _mute = on;
    setPaused(on);
}

// Groups outside 0 to 4 follow group 3. An inside volume of 0.5 in a group at 0.8 gives 0.4.
float SpeechManager::eventVolume(const SoundProperties& p) const {
    const float v = _inside ? p.insideVolume : p.outsideVolume;
    return v * (validGroup(p.group) ? _groupVolume[size_t(p.group)] : _groupVolume[3]);
}

uint32_t SpeechManager::playVoice(uint32_t soundId, const SoundPlayParams* request) {
    // Recorded before any check, so the list holds requests, whether or not they could be heard.
    remember(_voices, soundId);
    if (!_soundUnit) return 0;
    const SoundProperties* p = properties(soundId);
    if (!p) return 0;
    // Slot 3 is deliberately out of range: playSpeechFile then plays the file outside the slots.
    // The request's position, pitch and volume are not used on this path.
    if (!p->preload) return playSpeechFile(p->wave, 0, p->group == kStreamedOnSlot0 ? 0 : 3);
    // With no variants index 0 is used, where load put the unnumbered wave.
    const int variant = p->variants > 0 ? plat::crt::rand() % p->variants : 0;
    const int media = p->media[size_t(variant)];
    if (media == 0) return 0;
    PlaybackParams pp;
    pp.once = p->loopMode == 0 || p->loopMode == 2 ? 0 : 1;
    pp.loopStart = 0.0f;
    pp.frequencyFactor = 1.0f;
    pp.minDistance = 50.0f;
    pp.maxDistance = 500.0f;
    pp.bufferMode = 1;
    pp.threeD = 0;
    // Needs both a request and a 3D record; otherwise the sound plays flat. The position is taken
    // without looking at the position flags.
    if (request && p->threeD) {
        pp.threeD = 1;
        for (int i = 0; i < 3; ++i) pp.position[i] = request->position[i], pp.velocity[i] = request->velocity[i];
        pp.minDistance = p->minDistance;
        pp.maxDistance = request->flags & SoundPlayParams::kMaxDistance ? request->maxDistance : p->maxDistance;
    }
    pp.volume = eventVolume(*p);
    if (request && (request->flags & SoundPlayParams::kVolumeScale)) pp.volume *= request->volumeScale;
    if (request && (request->flags & SoundPlayParams::kPitch)) pp.frequencyFactor = request->pitch;
    int handle = 0;
    // Group 0 plays without a fixed channel; other groups use the channel load reserved, and are
    // silent when there is none.
    if (p->group == 0) {
        handle = _soundUnit->play(media, &pp, nullptr);
    } else {
        const int channel = groupChannel(p->group);
        handle = channel >= 0 ? _soundUnit->playOnChannel(channel, media, &pp, nullptr) : 0;
    }
    if (handle && pp.threeD) {
        const float v[3] = {pp.velocity[0], pp.velocity[1], pp.velocity[2]};
        _soundUnit->setSourceVelocity(handle, v);
    }
    return uint32_t(handle);
}

// Plays the category's id with its other two parts 0, so the request lands in both the category
// and the voice list.
uint32_t SpeechManager::playVoiceCategory(int category, const SoundPlayParams* request) {
    remember(_categories, category);
    return playVoice(SoundId(uint32_t(category), 0, 0), request);
}

bool SpeechManager::updateVoice(uint32_t handle, const SoundPlayParams& r) {
    if (handle == 0 || !_soundUnit) return false;
    const int h = int(handle);
    // Set on every call, whatever the flags, so the request must carry the current position each
    // time.
    _soundUnit->setSourcePosition(h, r.position, nullptr);
    if (r.flags & SoundPlayParams::kUpdateVelocity) _soundUnit->setSourceVelocity(h, r.updateVelocity);
    if (r.flags & SoundPlayParams::kPitch) _soundUnit->setFrequencyFactor(h, r.pitch);
    // The volume is rebuilt from the record rather than adjusted, so a caller using a volume scale
    // must send it again on each update, or a group change drops it.
    if (_forceVolume || _volumesChanged || (r.flags & SoundPlayParams::kVolumeScale)) {
        const SoundProperties* p = properties(r.soundId);
        float v = p ? eventVolume(*p) : 1.0f;
        if (r.flags & SoundPlayParams::kVolumeScale) v *= r.volumeScale;
        _soundUnit->setVolume(h, v);
    }
    if (r.flags & SoundPlayParams::kMaxDistance) _soundUnit->setMaxDistance(h, r.maxDistance);
    return true;
}

bool SpeechManager::stopVoice(uint32_t handle) {
    if (handle == 0) return false;
    remember(_stopped, handle);
    return _soundUnit && _soundUnit->stop(int(handle), 0);
}

bool SpeechManager::isPlaying(uint32_t handle) const { return handle && _soundUnit && _soundUnit->isPlaying(int(handle)); }

// Adds .wav only when the last path part has no dot: "a.b\word" gets it, "word.ogg" does not. An
// empty result means the name was refused.
std::string SpeechManager::underFolder(const std::string& name) const {
    std::string path = resolveUnder(_folder, name);
    if (path.empty()) {
        plat::log::warning("sound: \"%s\" leaves the sound folder; not played", name.c_str());
        return path;
    }
    const size_t base = name.find_last_of("\\/");
    if (name.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos) path += ".wav";
    return path;
}

uint32_t SpeechManager::playSpeechFile(const std::string& fileName, int, int slot) {
    if (fileName.empty() || !_soundUnit) return 0;
    const std::string path = underFolder(fileName);
    if (path.empty()) return 0;
    PlaybackParams pp;
    pp.once = 1, pp.loopStart = 0.0f, pp.frequencyFactor = 1.0f, pp.threeD = 0;
    pp.minDistance = 50.0f, pp.maxDistance = 500.0f, pp.bufferMode = 1;
    pp.volume = _groupVolume[3];
    // Slots outside 0 to 2 leave here, before the speech switch is checked, so disabling speech
    // does not silence them.
    if (slot < 0 || slot >= kSlotCount) return uint32_t(_soundUnit->playFile(path, &pp, nullptr));
    if (_speechDisabled) return 0;
    Slot& s = _slots[size_t(slot)];
    pp.volume *= s.volume;
    if (s.channel < 0) return 0;
    // The slot takes the new handle even when it is 0, unlike playPhrase, which keeps the last
    // word that started.
    s.handle = uint32_t(_soundUnit->streamOnChannel(s.channel, path, &pp));
    return s.handle;
}

uint32_t SpeechManager::playPhrase(const std::vector<std::string>& waves, const std::string& voicePrefix, int slot) {
    if (_speechDisabled || !_soundUnit) return 0;
    // A bad slot falls back to slot 0 here, whereas playSpeechFile plays outside the slots.
    if (slot < 0 || slot >= kSlotCount) slot = 0;
    Slot& s = _slots[size_t(slot)];
    if (s.channel < 0) return 0;
    PlaybackParams pp;
    pp.once = 1, pp.bufferMode = 1;
    pp.minDistance = 50.0f, pp.maxDistance = 500.0f;
    pp.volume = s.volume * _groupVolume[3];
    for (const std::string& wave : waves) {
        if (wave.empty() || wave.size() > kMaxWaveName) continue;
        // The prefix is joined as it stands, so a folder prefix must bring its own separator.
        std::string path = resolveUnder(_folder, voicePrefix + wave + ".wav");
        if (path.empty() && !voicePrefix.empty())
            plat::log::warning("sound: voice \"%s\" leaves the sound folder; the common words play", voicePrefix.c_str());
        // Falls back word by word: a voice lacking one recording still speaks its others, with the
        // common wave filling the gap.
        if (path.empty() || !fileExists(path)) path = resolveUnder(_folder, wave + ".wav");
        if (path.empty()) continue;
        const int h = _soundUnit->streamOnChannel(s.channel, path, &pp);
        // Ends up as the handle of the last word started; slotHandle gives it, as the return value
        // does not.
        if (h) s.handle = uint32_t(h);
    }
    return 0;
}

uint32_t SpeechManager::playPhrase(const PhraseBuilder& phrase, const std::string& voicePrefix, int slot) {
    std::vector<std::string> waves;
    waves.reserve(size_t(phrase.count()));
    for (int i = 0; i < phrase.count(); ++i) waves.push_back(phrase.particle(i));
    return playPhrase(waves, voicePrefix, slot);
}

bool SpeechManager::stopSlot(int slot) {
    if (slot < 0 || slot >= kSlotCount) return false;
    // Counts the request even when the slot has nothing to stop.
    ++_slotStops[size_t(slot)];
    if (_soundUnit && _slots[size_t(slot)].handle) _soundUnit->stop(int(_slots[size_t(slot)].handle), 0);
    return true;
}

// Blocks only new slot speech; what is already streaming goes on until it ends or stopSlot is
// called.
bool SpeechManager::setSpeechDisabled(bool disabled) {
    _speechDisabled = disabled;
    return true;
}

bool SpeechManager::setListener(float x, float y, float z, float fx, float fy, float fz, float tx, float ty, float tz) {
    if (!_soundUnit) return false;
    const float p[3] = {x, y, z}, f[3] = {fx, fy, fz}, t[3] = {tx, ty, tz};
    return _soundUnit->setListener(p, f, t);
}

bool SpeechManager::setListenerVelocity(float x, float y, float z) {
    if (!_soundUnit) return false;
    const float v[3] = {x, y, z};
    return _soundUnit->setListenerVelocity(v);
}

// Call after the frame's updateVoice calls: a voice not updated before the flags clear keeps its
// old volume.
void SpeechManager::endFrame() {
    _volumesChanged = false;
    _forceVolume = false;
    if (!_soundUnit) return;
    _soundUnit->updateSourcePositions();
    _soundUnit->pumpNullSink();
}

// Changes no playing sound itself; it flags the change, and updateVoice then picks the inside or
// outside volume.
bool SpeechManager::setInsideView(bool inside) {
    const bool previous = _inside;
    if (inside != _inside) {
        _inside = inside;
        _volumesChanged = true;
    }
    return previous;
}

float SpeechManager::setGroupVolume(int group, float volume) {
    if (!validGroup(group)) return 0.0f;
    const size_t g = size_t(group);
    // Makes updateVoice recompute volumes until endFrame, even for voices of other groups.
    _forceVolume = true;
    // A muted group keeps the new volume for its unmute.
    if (_savedVolume[g] >= 0.0f) {
        const float previous = _savedVolume[g];
        _savedVolume[g] = volume;
        return previous;
    }
    const float previous = _groupVolume[g];
    _groupVolume[g] = volume;
    if (group == 3 && _soundUnit)
        for (const Slot& s : _slots)
            if (s.handle) _soundUnit->setVolume(int(s.handle), volume);
    return previous;
}

bool SpeechManager::muteGroup(int group) {
    if (!validGroup(group) || _savedVolume[size_t(group)] >= 0.0f) return false;
    _savedVolume[size_t(group)] = _groupVolume[size_t(group)];
    _groupVolume[size_t(group)] = 0.0f;
    return true;
}

// Restores the saved volume, including one set while muted; false when the group was not muted.
bool SpeechManager::unmuteGroup(int group) {
    if (!validGroup(group) || _savedVolume[size_t(group)] < 0.0f) return false;
    _groupVolume[size_t(group)] = _savedVolume[size_t(group)];
    _savedVolume[size_t(group)] = -1.0f;
    return true;
}

bool SpeechManager::isGroupMuted(int group) const { return validGroup(group) && _savedVolume[size_t(group)] >= 0.0f; }
// Gives 0 for a muted group, not the volume waiting for its unmute.
float SpeechManager::groupVolume(int group) const { return validGroup(group) ? _groupVolume[size_t(group)] : 0.0f; }
float SpeechManager::slotVolume(int slot) const {
    return slot >= 0 && slot < kSlotCount ? _slots[size_t(slot)].volume : 0.0f;
}
