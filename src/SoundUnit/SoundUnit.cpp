/*
 * Plays sounds through one device, using a table of media slots and a pool of channels. init has
 * to succeed first; then loadMedia gives an id, play turns the id and its parameters into a
 * request for a free channel, and the returned handle finds that channel again for later changes.
 * The device's listener stays at the origin: sources are kept relative to it, so setListener
 * records how far it moved and updateSourcePositions shifts the playing 3D channels by that
 * amount. Vectors swap their second and third components on the way to the device.
 */
#include "SoundUnit/SoundUnit.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/time.h"

// Can be null, so users such as the sound page test it before each call.
SoundUnit* theSoundUnit = nullptr;

using plat::audio::Device;

namespace {
constexpr const char* kSettings = ".\\Sounds.ibx";
constexpr int kCaptureCodes[16] = {8108,  8208,  8116,  8216,  11108, 11208, 11116, 11216,
                                   22108, 22208, 22116, 22216, 44108, 44208, 44116, 44216};
}  // namespace

float getMasterVolume() { return plat::audio::getMasterVolume(); }
bool setMasterVolume(float volume) { return plat::audio::setMasterVolume(volume); }
const char* directSoundErrorName(int32_t code) { return plat::audio::resultName(code); }

// 1.0 gives 0, 0.5 gives -2750 (27.5 dB down) and 0 gives -5500. Nothing is clamped here, so a
// volume above 1 comes out positive.
int SoundUnit::attenuationOf(float volume) { return int((volume - 1.0f) * 5500.0f); }

// Creates all slots up front, empty; loadMedia fills them and unloading makes them available
// again. A negative capacity gives no slots, and max keeps it from becoming a huge size_t in
// reserve.
SoundUnit::SoundUnit(int mediaCapacity) {
    _media.reserve(size_t(std::max(0, mediaCapacity)));
    for (int i = 0; i < mediaCapacity; ++i) _media.push_back(std::make_unique<Media>(0));
    for (size_t i = 0; i < _capture.size(); ++i) _capture[i] = {kCaptureCodes[i], 1};
}

SoundUnit::~SoundUnit() {
    shutdown();
    _media.clear();
}

bool SoundUnit::createDevice() {
    Device* d = Device::open();
    if (!d) {
        plat::log::warning("sound: Could not initialize DirectSound object, %s; running silently",
                           directSoundErrorName(plat::audio::kErrAllocated));
        return false;
    }
    // Marks the device for closing in shutdown; without it the device would stay open.
    _ownsDevice = true;
    // No capture device is probed here: the voice recogniser opens its own input.
    for (CaptureFormat& c : _capture) c.supported = 0;
    const float front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    // Facing along the device's third axis with the second one up. The position set next stays at
    // the origin for good, and setListener sets it there again.
    d->setListenerOrientation(front, top);
    d->setListenerPosition(0, 0, 0);
    return true;
}

// The channels are made before the setting and the device are checked, so they exist in a silent
// run too, but _initialized stays false and play requests are refused.
bool SoundUnit::init(int channelCount, void* window) {
    _window = window;
    const int n = std::clamp(channelCount, 0, kMaxChannels);
    _channels.clear();
    for (int i = 0; i < n; ++i) _channels.push_back(std::make_unique<Channel>());
    if (plat::ini::getInt("Primary", "Init", 1, kSettings) == 0) {
        plat::log::info("sound: Sounds.ibx [Primary] Init=0; running without sound");
        return false;
    }
    if (!createDevice()) return false;
    _initialized = true;
    const int doppler = int(plat::ini::getInt("Primary", "DopplerFactor", 0, kSettings));
    // The setting is in hundredths: 100 gives a factor of 1.0, and the default 0 gives 0.
    Device::current()->setDopplerFactor(float(doppler) * 0.01f);
    // Starts the clock of pumpNullSink here, so its first step does not include the time before
    // init.
    _pumpedAt = plat::time::tickMs();
    return true;
}

// Order matters: channels stop using the media, the media give up their buffers, and then the
// device closes. The slots themselves remain, and _lastMedia and _lastHandle keep counting, so ids
// given out before are not given out again.
bool SoundUnit::shutdown() {
    for (auto& c : _channels) c->stop(0);
    _channels.clear();
    // Media hold device buffers: free them while the device is still there.
    for (auto& m : _media) m->unload();
    if (_ownsDevice) Device::close();
    _ownsDevice = false;
    _initialized = false;
    return true;
}

// Each output pointer may be null when the caller does not want it. The formats point into this
// object and last as long as it does.
bool SoundUnit::getCaptureDevice(const void** device, const CaptureFormat** formats, int* count) const {
    if (!_initialized) return false;
    if (device) *device = nullptr;
    if (formats) *formats = _capture.data();
    if (count) *count = int(_capture.size());
    return true;
}

// Tests loaded() as well as the id, so an emptied slot is not found by whatever id it still holds.
Media* SoundUnit::media(int mediaId) {
    if (mediaId <= 0) return nullptr;
    for (auto& m : _media)
        if (m->loaded() && m->id() == mediaId) return m.get();
    return nullptr;
}

// Static and memory media are shared: the same file name and kind returns the existing id and
// notes one more load, which unloadMedia takes back before it frees the slot. Streams are not
// shared; each load takes its own slot.
int SoundUnit::loadMedia(const std::string& fileName, bool threeD, int kind, int) {
    if (!_initialized) return 0;
    if (kind < 0 || kind > 2) kind = Media::kStream;
    if (kind != Media::kStream) {
        for (auto& m : _media) {
            if (m->loaded() && m->kind() == kind && m->kind() != Media::kStream && m->fileName() == fileName) {
                m->addLoad();
                return m->id();
            }
        }
    }
    for (auto& m : _media) {
        if (m->loaded()) continue;
        // A failed load empties the slot again and ends the search. The id counter moves on
        // success alone, so failures use up no id.
        if (!m->load(fileName, kind, threeD, false)) {
            m->unload();
            return 0;
        }
        m->setId(++_lastMedia);
        return m->id();
    }
    return 0;
}

bool SoundUnit::unloadMedia(int mediaId) {
    Media* m = media(mediaId);
    if (!m) return false;
    if (m->extraLoads() > 0) {
        m->removeLoad();
        return true;
    }
    // Channels playing this media have to stop before its buffers go.
    for (auto& c : _channels)
        if (c->currentMediaId() == mediaId) c->stop(0);
    m->unload();
    return true;
}

// Seconds are bytes divided by bytes per second. 16 bits, 2 channels at 22050 Hz are 705600 bits
// or 88200 bytes a second, so 176400 bytes last 2.0. An unknown id answers 0.2.
float SoundUnit::getDuration(int mediaId) const {
    for (const auto& m : _media) {
        if (!m->loaded() || m->id() != mediaId || mediaId <= 0) continue;
        const plat::audio::Format& f = m->format();
        const uint32_t bits = uint32_t(f.bits) * f.channels * f.rate;
        // Below 8 bits a second, bits / 8 would be 0 and the division below would fail.
        if (bits <= 7) return 0.2f;
        return float(m->size()) / float(bits / 8);
    }
    return 0.2f;
}

ChannelRequest SoundUnit::buildRequest(const PlaybackParams* p, bool) const {
    ChannelRequest r;
    if (!p) return r;  // not 3D, once, full level, static, 100..300
    r.threeD = p->threeD != 0;
    r.once = p->once != 0;
    r.loopStart = p->loopStart;
    r.reserved = p->reserved;
    r.attenuation = attenuationOf(p->volume);
    r.frequencyFactor = p->frequencyFactor;
    // Relative to the listener, with the second and third components swapped. Listener (100, 50,
    // 10) and source (130, 90, 15) give (30, 5, 40).
    r.position[0] = p->position[0] - _listener[0];
    r.position[1] = p->position[2] - _listener[2];
    r.position[2] = p->position[1] - _listener[1];
    r.minDistance = p->minDistance;
    r.maxDistance = p->maxDistance;
    r.bufferMode = p->bufferMode == 0 || p->bufferMode == 1 ? p->bufferMode : 1;
    return r;
}

// Takes the first free channel; with none free the request is refused, and no playing sound is cut
// off for it.
int SoundUnit::play(int mediaId, const PlaybackParams* params, const SoundNotify* notify) {
    if (!_initialized) return 0;
    Media* m = media(mediaId);
    if (!m) return 0;
    Channel* free = nullptr;
    for (auto& c : _channels)
        if (c->isFree()) {
            free = c.get();
            break;
        }
    if (!free) return 0;
    ChannelRequest r = buildRequest(params, false);
    // The channel carries its new handle before start runs. When start fails the handle goes back
    // to 0, and the number is not used again.
    free->setHandle(++_lastHandle);
    if (!free->start(m, r, _allMuted, notify)) {
        free->setHandle(0);
        return 0;
    }
    return _lastHandle;
}

// Loads the file as a stream of its own and plays it in one call. Null parameters mean distances
// of 50 to 500 here, not the defaults that play uses.
int SoundUnit::playFile(const std::string& fileName, const PlaybackParams* params, const SoundNotify* notify) {
    if (!_initialized) return 0;
    PlaybackParams defaults;
    defaults.once = 1, defaults.volume = 1.0f, defaults.frequencyFactor = 1.0f, defaults.threeD = 0;
    defaults.minDistance = 50.0f, defaults.maxDistance = 500.0f, defaults.bufferMode = 0;
    const int id = loadMedia(fileName, false, Media::kStream);
    if (!id) return 0;
    Media* m = media(id);
    Channel* free = nullptr;
    for (auto& c : _channels)
        if (c->isFree()) {
            free = c.get();
            break;
        }
    if (!free) {
        // A stream has no other loads to count, so the slot is emptied directly; otherwise each
        // refused call would keep one slot occupied.
        m->unload();
        return 0;
    }
    ChannelRequest r = buildRequest(params ? params : &defaults, true);
    r.bufferMode = 0;
    r.release = true;
    free->setHandle(++_lastHandle);
    if (!free->start(m, r, _allMuted, notify)) {
        free->setHandle(0);
        m->unload();
        return 0;
    }
    return _lastHandle;
}

// Plays on the channel the caller names, without looking for a free one. The request is forced to
// static mode without release, so the media stays loaded for further plays.
int SoundUnit::playOnChannel(int index, int mediaId, const PlaybackParams* params, const SoundNotify* notify) {
    if (!_initialized) return 0;
    Channel* c = channel(index);
    Media* m = media(mediaId);
    if (!c || !m) return 0;
    c->poll();
    ChannelRequest r = buildRequest(params, false);
    r.bufferMode = 1;
    r.release = false;
    const int previous = c->handle();
    c->setHandle(++_lastHandle);
    if (!c->start(m, r, _allMuted, notify)) {
        // The old handle comes back, so its holder can still reach the channel after a failed
        // start.
        c->setHandle(previous);
        return 0;
    }
    return _lastHandle;
}

// Accepts just a channel with a stream reservation. The file goes straight to the channel: it
// takes no media slot and gets no media id.
int SoundUnit::streamOnChannel(int index, const std::string& fileName, const PlaybackParams* params) {
    if (!_initialized) return 0;
    Channel* c = channel(index);
    if (!c || c->reservation() != Channel::kStreamReserved) return 0;
    ChannelRequest r = buildRequest(params, true);
    r.bufferMode = 0;
    r.release = true;
    const int previous = c->handle();
    c->setHandle(++_lastHandle);
    if (!c->playFile(fileName, r, _allMuted, nullptr)) {
        c->setHandle(previous);
        return 0;
    }
    return _lastHandle;
}

bool SoundUnit::allocateChannel(int* index, bool streaming) {
    // 0xFFFF lies above kMaxChannels, so channel() answers null if a caller uses the index after a
    // failure.
    if (index) *index = 0xFFFF;
    if (!_initialized) return false;
    for (size_t i = 0; i < _channels.size(); ++i) {
        Channel& c = *_channels[i];
        c.poll();
        // Being idle is not enough: a channel that still has a handle belongs to an earlier play
        // and is passed over.
        if (c.state() != Channel::kIdle || c.isReserved() || c.handle() != 0) continue;
        if (!c.reserve(streaming)) return false;
        if (index) *index = int(i);
        return true;
    }
    return false;
}

bool SoundUnit::releaseChannel(int index) {
    if (!_initialized) return false;
    Channel* c = channel(index);
    if (!c) return false;
    c->stop(0);
    c->unreserve();
    return true;
}

Channel* SoundUnit::channelOf(int handle) {
    // Channels without a sound carry handle 0, so looking up 0 would otherwise return one of them.
    if (handle == 0) return nullptr;
    for (auto& c : _channels)
        if (c->handle() == handle) return c.get();
    return nullptr;
}

bool SoundUnit::stop(int handle, int fadeMs) {
    if (!_initialized) return false;
    Channel* c = channelOf(handle);
    return c && c->stop(fadeMs);
}

bool SoundUnit::setVolume(int handle, float volume) {
    if (!_initialized) return false;
    Channel* c = channelOf(handle);
    return c && c->setAttenuation(attenuationOf(volume));
}

bool SoundUnit::setFrequencyFactor(int handle, float factor) {
    if (!_initialized) return false;
    Channel* c = channelOf(handle);
    return c && c->setFrequencyFactor(factor);
}

bool SoundUnit::setMaxDistance(int handle, float distance) {
    Channel* c = channelOf(handle);
    return c && c->setMaxDistance(distance);
}

bool SoundUnit::setSourcePosition(int handle, const float p[3], const float* cone) {
    if (!_initialized || !p) return false;
    Channel* c = channelOf(handle);
    if (!c) return false;
    const float d[3] = {p[0] - _listener[0], p[2] - _listener[2], p[1] - _listener[1]};
    if (!c->setPosition(d)) return false;
    if (cone) {
        // The cone is a direction, so its components are swapped like a position's but the
        // listener is not subtracted.
        const float o[3] = {cone[0], cone[2], cone[1]};
        return c->setConeOrientation(o);
    }
    return true;
}

bool SoundUnit::setSourceVelocity(int handle, const float v[3]) {
    Channel* c = channelOf(handle);
    if (!c || !v) return false;
    const float d[3] = {v[0], v[2], v[1]};
    return c->setVelocity(d);
}

bool SoundUnit::isPlaying(int handle) {
    Channel* c = channelOf(handle);
    return c && c->isPlaying();
}

// Call this before updateSourcePositions, which uses the movement stored here. All three vectors
// must be non-null.
bool SoundUnit::setListener(const float position[3], const float front[3], const float top[3]) {
    if (!_initialized) return false;
    for (int i = 0; i < 3; ++i) {
        // Old minus new: a listener going from 100 to 130 gives -30, which takes a source at
        // relative 50 to 20.
        _movement[i] = _listener[i] - position[i];
        _listener[i] = position[i];
    }
    Device* d = Device::current();
    if (!d) return false;
    const float f[3] = {front[0], front[2], front[1]}, t[3] = {top[0], top[2], top[1]};
    if (d->setListenerOrientation(f, t) != plat::audio::kOk || d->setListenerPosition(0, 0, 0) != plat::audio::kOk)
        return false;
    // Clears the mark on playing 3D channels, so that updateSourcePositions will shift those not
    // given a new position in the meantime.
    for (auto& c : _channels)
        if (c->isPlaying() && c->is3D()) c->clearRepositioned();
    return true;
}

bool SoundUnit::setListenerVelocity(const float v[3]) {
    if (!_initialized) return false;
    Device* d = Device::current();
    return d && d->setListenerVelocity(v[0], v[2], v[1]) == plat::audio::kOk;
}

void SoundUnit::updateSourcePositions() {
    if (!_initialized) return;
    for (auto& c : _channels) {
        c->poll();
        // A repositioned channel was already placed relative to the new listener; shifting it as
        // well would count the movement twice.
        if (!c->isPlaying() || !c->is3D() || c->repositioned()) continue;
        float p[3];
        if (!c->getPosition(p)) continue;
        // _movement is in the caller's axis order and p in the device's, hence indexes 0, 2, 1.
        p[0] += _movement[0];
        p[1] += _movement[2];
        p[2] += _movement[1];
        c->setPosition(p);
    }
}

bool SoundUnit::stopAll() {
    for (auto& c : _channels) c->stop(0);
    return true;
}

bool SoundUnit::pauseAll() {
    for (auto& c : _channels) c->pause();
    return true;
}

bool SoundUnit::resumeAll() {
    // Tests for the paused state, so idle and playing channels are left as they are.
    for (auto& c : _channels)
        if (c->state() == Channel::kPaused) c->resume();
    return true;
}

bool SoundUnit::muteAll() {
    if (_allMuted) return false;
    for (auto& c : _channels) c->mute();
    // The flag is also passed to each new start, so the mute reaches sounds begun later as well.
    _allMuted = true;
    return true;
}

bool SoundUnit::unmuteAll() {
    if (!_allMuted) return false;
    _allMuted = false;
    for (auto& c : _channels) c->unmute();
    return true;
}

void SoundUnit::pumpNullSink() {
    Device* d = _initialized ? Device::current() : nullptr;
    if (!d || d->backend() != plat::audio::Backend::Null) return;
    const uint32_t now = plat::time::tickMs();
    // Unsigned subtraction survives a wrap of the tick counter: 5 - 0xFFFFFFFB is 10. After a long
    // stall the sink moves on by 1000 ms at most, and the rest is dropped.
    const uint32_t elapsed = std::min<uint32_t>(now - _pumpedAt, 1000);
    _pumpedAt = now;
    if (elapsed) d->advance(elapsed);
}
