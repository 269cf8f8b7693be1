/*
 * Packs short texts with small numbers into messages for campaign resources, radio phrases,
 * loadout stations and skipped entities. NetText holds the text and its byte count, and the
 * messages place it between their 16-bit fields, so its length decides where the later fields
 * start. fillFromEvent cuts and masks the values to their wire size, write and read mirror each
 * other, and apply passes the result to the mission loader, its loadout manager or the speech
 * manager. Who may send differs: resources need the host or a recording, radio phrases only a
 * recording, and stations leave the decision to the loadout manager.
 */
#include "multiplayer/TextMessages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "SoundUnit/SpeechManager.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/BitPackBuffer.h"
#include "mission/LoadoutManager.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "radio/PhraseKeywordRegistry.h"

// Cuts the text to maxChars and always terminates it. The count includes the zero, so "FUEL" is
// stored with a count of 5 and an empty text with 1.
void NetText::set(std::string_view text, int maxChars) {
    // A text stops at its first zero, as it would on the wire.
    const size_t end = std::min(text.find('\0'), text.size());
    // The clamp leaves room for the terminator whatever limit the caller passes, and turns a
    // negative limit into an empty text.
    const size_t n = std::min<size_t>(end, size_t(std::clamp(maxChars, 0, kCapacity - 1)));
    std::memcpy(_bytes, text.data(), n);
    _bytes[n] = '\0';
    _count = int(n) + 1;
}

void NetText::write(BitPackBuffer& buffer) const { buffer.writeString(_count, _bytes); }

bool NetText::read(BitPackBuffer& buffer, int maxChars) {
    const int start = buffer.position();
    int32_t length = 0;
    // The bounded reader refuses a count beyond the room or the bits held.
    buffer.readString(_bytes, std::clamp(maxChars, 0, kCapacity - 1) + 2, length);
    // The bits consumed must be the 16-bit count plus whole bytes: a 5-byte text moves the
    // position by 56, and 56 - 16 = 5 * 8. On failure the text becomes empty with count 1, so
    // c_str and sizeInBits stay usable.
    if (buffer.isBad() || length < 1 || buffer.position() - start - 16 != length * 8) {
        _bytes[0] = '\0';
        _count = 1;
        return false;
    }
    // The count as it was on the wire, so the message writes back what it read.
    _count = length;
    return true;
}

namespace {
MissionRecorder* recorder() { return theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr; }
// Sender 0 stands for this machine's own recording and passes like the host.
bool fromHost(int sender) { return sender == 0 || sender == MultiplayerGameManager::kHostPlayer; }
}  // namespace

// Resource.
void ResourceMessage::set(std::string_view text, int value) {
    _kind = 0;
    _text.set(text, kMaxChars);
    // The quantity travels as an unsigned 16-bit number from 0 to 65535; 70000 would be stored as
    // 4464.
    _value = uint32_t(value) & 0xFFFFu;
}

void ResourceMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    set(event.name, event.value);
}

void ResourceMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_kind);
    _text.write(buffer);
    buffer.writeInt16(_value);
}

bool ResourceMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_kind);
    // The value lies behind the variable-length text, so a text that fails to read ends the
    // message here and leaves _value untouched.
    if (!_text.read(buffer, kMaxChars)) return false;
    buffer.readInt16(_value);
    return !buffer.isBad();
}

int ResourceMessage::apply() {
    if (!fromHost(sender()) || !theMissionLoader) return 0;
    // Marks the resources as received on every accepted message, whichever resource it names.
    theMissionLoader->setResourcesReceived(true);
    theMissionLoader->resourceManager().setQuantity(_text.c_str(), int32_t(_value));
    onHandled();
    return 1;
}

// Radio phrase.
void RadioPhraseMessage::fillFromEvent(const GameEventRecord& event) {
    const auto* s = dynamic_cast<const SpeechAnnouncementRecord*>(&event);
    std::string wave = s ? s->wave : event.name;
    // The sound folder is cut out of the path because apply puts its own mission's folder back in
    // front. With the folder "Sounds/", "Sounds/a.wav" is recorded as "a.wav". A path without the
    // folder is kept whole.
    const std::string folder = theMissionLoader ? theMissionLoader->soundDirectory() : std::string();
    if (!folder.empty())
        if (const size_t at = wave.find(folder); at != std::string::npos) wave.erase(at, folder.size());
    set(wave, s ? s->slot : event.value);
}

int RadioPhraseMessage::apply() {
    MissionRecorder* r = recorder();
    // A replay at another speed would garble the radio: it stays silent then.
    if (sender() != 0 || (r && r->isSeeking()) || !theSpeechManager) return 0;
    if (theSimulationClock && theSimulationClock->getScale() != 1.0) return 0;
    // Only names below the sound folder: a recorded path never climbs out of it.
    const std::string name = _text.c_str();
    if (name.find("..") != std::string::npos || (!name.empty() && (name[0] == '/' || name[0] == '\\'))) return 0;
    const std::string folder = theMissionLoader ? theMissionLoader->soundDirectory() : std::string();
    theSpeechManager->playSpeechFile(folder + name, 0, int(_value));
    return 1;
}

// Loadout station.
void LoadoutStationMessage::set(int station, std::string_view text, int quantity, int formation) {
    _station = uint32_t(station) & 0xFFFFu;
    _text.set(text, kMaxChars);
    _quantity = uint32_t(quantity) & 0xFFFFu;
    _formation = uint32_t(formation) & 0xFFFFu;
}

void LoadoutStationMessage::fillFromEvent(const GameEventRecord& event) {
    setDestination(kEveryPlayer);
    // A plain event has only a station and a name, so quantity and formation become 0.
    if (const auto* station = dynamic_cast<const StationLoadRecord*>(&event))
        set(station->station, event.name, station->quantity, station->formationId);
    else
        set(event.value, event.name, 0, 0);
}

void LoadoutStationMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_station);
    _text.write(buffer);
    buffer.writeInt16(_quantity).writeInt16(_formation);
}

bool LoadoutStationMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_station);
    if (!_text.read(buffer, kMaxChars)) return false;
    buffer.readInt16(_quantity).readInt16(_formation);
    return !buffer.isBad();
}

int LoadoutStationMessage::apply() {
    // _station is unsigned, so this one upper bound covers the whole range before it is used as a
    // station index.
    if (_station >= uint32_t(LoadoutManager::kStations) || !theMissionLoader) return 0;
    onHandled();
    // The loadouts take a station only from the host or the flight's own player; a recording is
    // this machine's own.
    const int from = sender() == 0 ? -1 : sender();
    // A recording is passed as -1 to keep it apart from real player numbers. The outcome is not
    // looked at: the method returns 1 once the call has been made.
    theMissionLoader->loadoutManager().applyStationMessage(int32_t(_formation), int(_station), int32_t(_quantity),
                                                           _text.c_str(), from);
    return 1;
}

// Skipped entity.
void SkippedEntityMessage::fillFromEvent(const GameEventRecord& event) { set(event.name); }

void SkippedEntityMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    _text.write(buffer);
}

bool SkippedEntityMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    return _text.read(buffer, kMaxChars) && !buffer.isBad();
}
