/*
 * Plays media through one device buffer, either filled once (mode 1) or streamed by a worker
 * thread that refills it third by third (mode 0). start() and playFile() prepare the buffer and
 * hand over to beginPlayback(); the end of a sound takes effect when poll() runs, which releases
 * the channel or moves to the next medium. The lock guards the play list, the file queue and the
 * stream counters, while signals carry start, stop, pause and queued files to the worker. Teardown
 * joins the worker before the buffer goes.
 */
#include "SoundUnit/Channel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "SoundUnit/ChannelFader.h"
#include "platform/audio/backend.h"
#include "platform/log.h"
#include "platform/video/ui.h"

using namespace plat::audio;

namespace {
constexpr uint32_t kForever = 0xFFFFFFFFu;
bool ok(int32_t r) { return r == kOk; }
}  // namespace

Channel::Channel() = default;

Channel::~Channel() {
    // The order matters: playback ends, then the worker is joined, and the buffer it uses goes
    // last.
    stop(0);
    unreserve();
    destroyStreaming();
    _buffer.reset();
}

uint32_t Channel::bufferFlags(bool stream) const {
    uint32_t f = kCtrlVolume | kCtrlPan | kCtrlFrequency;
    // Streams need position notifications to wake the worker; a buffer filled once needs none.
    f |= stream ? (kCtrlNotify | kPrecisePosition | kSoftware) : kStatic;
    if (_threeD) f |= kCtrl3D | kMuteAtMaxDistance;
    return f;
}

// Eight-bit samples are unsigned with their middle at 0x80, so zero bytes would not be silence
// there.
uint8_t Channel::silenceByte() const { return _buffer && _buffer->format().bits == 8 ? 0x80 : 0x00; }

// ---------------------------------------------------------------- reservation

bool Channel::reserve(bool streaming) {
    // An ended sound keeps the channel occupied until polled, so this comes before the test.
    poll();
    if (_state != kIdle || _reservation != kFree || _handle != 0) return false;
    if (streaming) {
        _threeD = false;
        _bufferMode = 0;
        // The buffer and worker are made now, with a fixed format, and reused for each file;
        // prepare() makes none for a stream reservation.
        if (!createStreaming(pcm(11025, 1, 8))) return false;
        _ownMedia = std::make_unique<Media>(kQueueCapacity);
        {
            std::lock_guard<std::mutex> g(_lock);
            _queue.clear();
            _queue.reserve(kQueueCapacity);
            _queueRead = 0;
        }
        _reservation = kStreamReserved;
    } else {
        _reservation = kStaticReserved;
    }
    return true;
}

void Channel::unreserve() {
    if (_reservation == kFree) return;
    stop(0);
    poll();
    if (_reservation == kStreamReserved) {
        // Cleared after stop(), which keeps the worker and buffer of a stream reservation alive;
        // they are torn down in the lines below.
        _reservation = kFree;
        destroyStreaming();
        _buffer.reset();
        _ownMedia.reset();
        std::lock_guard<std::mutex> g(_lock);
        _queue.clear();
        _queueRead = 0;
    }
    _reservation = kFree;
}

// ---------------------------------------------------------------- starting

void Channel::applyRequest(const ChannelRequest& r) {
    _threeD = r.threeD;
    _once = r.once;
    // A stream reservation stays in mode 0 whatever the request says, since its buffer belongs to
    // the worker.
    if (_reservation != kStreamReserved) _bufferMode = r.bufferMode;
    _release = r.release;
    std::copy(r.position, r.position + 3, _position);
    _maxDistance = r.maxDistance;
    _minDistance = r.minDistance;
    _attenuation = r.attenuation;
    _frequencyFactor = r.frequencyFactor;
    _loopStart = r.loopStart;
    std::lock_guard<std::mutex> g(_lock);
    _writeCursor = _playedBytes = _lastPlayCursor = _bytesWritten = 0;
    _silence = _done = false;
}

void Channel::clearPlayList() {
    std::lock_guard<std::mutex> g(_lock);
    _playList.clear();
    _current = 0;
}

bool Channel::start(Media* media, const ChannelRequest& request, bool allMuted, const SoundNotify* notify) {
    if (!media) return false;
    {
        std::lock_guard<std::mutex> g(_lock);
        _notify = notify ? *notify : SoundNotify();
        _queue.clear();
        _queueRead = 0;
    }
    _muted = false;
    // Set before the worker can begin, so checkStreamEnd() does not take a worker that has not
    // begun for one that has finished.
    _starting = true;
    if (request.bufferMode == 0) clearPlayList();
    {
        std::lock_guard<std::mutex> g(_lock);
        _playList.push_back(media);
        // On a busy channel the medium is just listed; for buffers filled once, poll() turns to it
        // when the current one ends.
        if (_state != kIdle) return true;
        _current = _playList.size() - 1;
    }
    applyRequest(request);
    if (!prepare()) {
        clearPlayList();
        _starting = false;
        return false;
    }
    beginPlayback(allMuted);
    return true;
}

bool Channel::playFile(const std::string& fileName, const ChannelRequest& request, bool allMuted,
                       const SoundNotify* notify) {
    if (_reservation != kStreamReserved || !_ownMedia) return false;
    poll();
    // While a stream plays, the name goes to the worker, which loads it itself.
    if (_state != kIdle) return queueFile(fileName);
    _ownMedia->unload();
    if (!_ownMedia->load(fileName, Media::kStream, false, true)) return false;
    return start(_ownMedia.get(), request, allMuted, notify);
}

bool Channel::queueFile(const std::string& fileName) {
    if (fileName.size() > kMaxQueuedName) {
        plat::log::warning("sound: queued file name of %zu characters refused", fileName.size());
        return false;
    }
    {
        std::lock_guard<std::mutex> g(_lock);
        if (_queue.size() >= size_t(kQueueCapacity)) return false;
        _queue.push_back(fileName);
    }
    // Signalled after the name is in the queue, so the woken worker finds it there.
    _fileQueued.set();
    return true;
}

// Readies the current medium for beginPlayback() without starting it. On false the caller has to
// clear the play list, as start() and poll() do.
bool Channel::prepare() {
    Media* m = currentMedia();
    if (!m) return false;
    m->rewind(0.0f);
    if (_bufferMode == 1) {
        // A duplicate avoids reading the medium again; failing that, a new buffer is created and
        // filled completely.
        _buffer = m->duplicateBuffer();
        if (!_buffer) {
            Device* dev = Device::current();
            if (!dev || m->size() == 0) return false;
            _buffer = dev->createBuffer(m->format(), m->size(), bufferFlags(false));
            if (!_buffer) return false;
            void* p = nullptr;
            uint32_t n = 0;
            if (!ok(_buffer->lock(0, _buffer->size(), &p, &n, nullptr, nullptr))) return false;
            const uint32_t got = m->read(p, n);
            // A medium that delivers less than its size is padded, so no undefined bytes are
            // heard.
            if (got < n) std::memset(static_cast<uint8_t*>(p) + got, silenceByte(), n - got);
            _buffer->unlock(p, n, nullptr, 0);
        }
    } else if (_reservation != kStreamReserved) {
        // Without a stream reservation, the buffer and worker exist for this playback and are
        // destroyed when it ends.
        if (!createStreaming(m->format())) return false;
    }
    if (!_buffer) return false;
    _buffer->setVolume(std::clamp(_attenuation.load(), kVolumeMin, 0));
    setFrequencyFactor(_frequencyFactor);
    if (_threeD) {
        // A duplicated buffer has the flags of its source, which may lack 3D control.
        if (!(_buffer->flags() & kCtrl3D)) return false;
        setPosition(_position);
        _buffer->setMinDistance(_minDistance);
        _buffer->setMaxDistance(_maxDistance);
        _buffer->setConeAngles(360, 360);
    }
    return true;
}

void Channel::beginPlayback(bool muteNow) {
    if (!_buffer) return;
    if (_bufferMode == 0) {
        if (_stopRequested) {
            // Go on where the pause stopped: the last notification's cursor lies up to a
            // second earlier and would play that second again.
            _buffer->setPosition(_pauseCursor);
            _buffer->play(true);
        } else {
            {
                std::lock_guard<std::mutex> g(_lock);
                _playedBytes = _lastPlayCursor = 0;
            }
            // Signals left from an earlier batch would wake the worker for events that are over.
            _thirdPlayed.reset();
            _stopped.reset();
            _fileQueued.reset();
            // Set before the signal, because a worker that wakes without this mark takes the start
            // as withdrawn and waits again.
            _startPending = true;
            _start.set();
        }
        if (muteNow) mute();
        _stopRequested = false;
    } else {
        // A paused sound keeps its position and goes on from there; others begin at 0.
        if (!_stopRequested) _buffer->setPosition(0);
        _stopRequested = false;
        if (muteNow) mute();
        _buffer->play(!_once);
    }
    _state = kPlaying;
}

// ---------------------------------------------------------------- streaming resources

bool Channel::createStreaming(const Format& format) {
    Device* dev = Device::current();
    if (!dev) return false;
    // One third holds one second: 22050 Hz with 2-byte frames gives 44100 bytes, and a buffer of
    // 132300.
    _third = format.rate * format.align;
    _third += (format.align - _third % format.align) % format.align;
    _buffer = dev->createBuffer(format, 3 * _third, bufferFlags(true));
    if (!_buffer) return false;
    // The signals must be clear before the thread exists, or it could act on those of a previous
    // worker.
    _start.reset();
    _quit.reset();
    _running.reset();
    beginWorker();
    _thread = std::thread([this] { streamThread(); });
    // The last mark lies one byte before the end, because offset 3 * _third is already outside the
    // buffer.
    const std::vector<Notification> at = {
        {_third, &_thirdPlayed}, {2 * _third, &_thirdPlayed}, {3 * _third - 1, &_thirdPlayed}, {kNotifyAtStop, &_stopped}};
    if (!ok(_buffer->setNotifications(at))) {
        destroyStreaming();
        return false;
    }
    return true;
}

void Channel::destroyStreaming() {
    if (!_thread.joinable()) return;
    // Set before the signals, so a worker woken by either finds it.
    _quitting = true;
    _quit.set();
    // A worker inside streamUntilEnd() does not wait for _quit, so it is woken through _stopped.
    _stopped.set();
    _thread.join();
    _quitting = false;
    _quit.reset();
    _thirdPlayed.reset();
    _stopped.reset();
    _fileQueued.reset();
}

// Waits for a start, plays batches until the queue is used up or a stop arrives, then waits again.
// The inner loop runs once per batch; _quit or a device failure ends the thread.
void Channel::streamThread() {
    enterWorker();
    for (;;) {
        Signal* wake[2] = {&_start, &_quit};
        if (waitAny(wake, 2, kForever) != 0) break;
        {
            std::lock_guard<std::mutex> g(_lock);
            // A stop that came before this thread woke has taken the start back.
            if (!_startPending) continue;
            _threadPlaying = true;
            // Changed under the lock together with _startPending: once stop() has held the lock,
            // either the batch is marked running or its start was taken back.
            _running.set();
            _startPending = false;
        }
        bool failed = false;
        while (_threadPlaying) {
            {
                std::lock_guard<std::mutex> g(_lock);
                _buffer->setPosition(0);
                // The whole buffer is filled before playing, which leaves the worker a full third
                // of time for its first refill.
                fillFrom(0);
            }
            if (!ok(_buffer->play(true))) {
                failed = true;
                break;
            }
            // Notifications left from before this batch.
            _thirdPlayed.reset();
            _stopped.reset();
            // 0 means the data played out, 1 that the batch was stopped from outside or the thread
            // has to quit.
            const int stoppedOutside = streamUntilEnd();
            if (_quitting) {
                _threadPlaying = false;
                break;
            }
            std::lock_guard<std::mutex> g(_lock);
            if (stoppedOutside == 0 && _queueRead < _queue.size() && _ownMedia) {
                _ownMedia->unload();
                // Names up to _queueRead were already loaded into the ended batch. The first one
                // that loads opens the next batch and the rest are loaded after it; with three
                // names and index 1, a failing second name leaves the third.
                size_t i = _queueRead;
                while (i < _queue.size() && !_ownMedia->load(_queue[i], Media::kStream, false, true)) ++i;
                for (++i; i < _queue.size(); ++i) _ownMedia->load(_queue[i], Media::kStream, false, true);
                _queue.clear();
                _queueRead = 0;
                // The next batch fills the buffer from offset 0, so the counters begin anew.
                _writeCursor = _playedBytes = _lastPlayCursor = _bytesWritten = 0;
                _silence = _done = false;
                if (_ownMedia->loaded()) {
                    _ownMedia->rewind(0.0f);
                    _thirdPlayed.reset();
                    _stopped.reset();
                    _fileQueued.reset();
                } else {
                    _threadPlaying = false;
                }
            } else {
                _threadPlaying = false;
            }
            // Sent for each batch that played out, also when another follows, but not after a stop
            // from outside.
            if (stoppedOutside == 0) {
                ++_notifies;
                if (_notify.window)
                    plat::ui::post(reinterpret_cast<plat::ui::Handle>(_notify.window), _notify.message, _notify.wParam,
                                   _notify.lParam);
            }
        }
        // The thread ends here for good, so the marks are cleared below; otherwise stop() would
        // wait for it until its deadline.
        if (failed || !Device::current()) break;
        // The buffer is silent before _running drops, since that drop lets stop() continue.
        _buffer->stop();
        _running.reset();
        _threadPlaying = false;
        _starting = false;
    }
    _running.reset();
    _threadPlaying = false;
    _starting = false;
    workerDone();
}

// Refills the third just played at each notification until the data has been heard. The lock is
// held while handling a wake-up but not while waiting, so callers can queue files or pause in
// between.
int Channel::streamUntilEnd() {
    for (;;) {
        Signal* wake[3] = {&_thirdPlayed, &_stopped, &_fileQueued};
        const int which = waitAny(wake, 3, kForever);
        // Tested before the device and buffer are touched, as destroyStreaming() may be waiting in
        // join.
        if (_quitting) return 1;
        if (!Device::current() || !_buffer) return 0;
        std::unique_lock<std::mutex> g(_lock);
        // The mark is set while handling one wake-up and acted on at the next, which lets the last
        // data sound.
        if (_done) {
            if (!_stopRequested) _buffer->stop();
            g.unlock();
            _buffer->stop();
            return 0;
        }
        if (_playedBytes == 0 && _ownMedia && _queueRead < _queue.size()) {
            // Files queued before the first notification join this batch without a gap.
            for (; _queueRead < _queue.size(); ++_queueRead) {
                if (!_ownMedia->load(_queue[_queueRead], Media::kStream, false, true)) continue;
                _silence = false;
                // If a one-shot file filled 5000 of 33075 bytes, the next is written from offset
                // 5000 over the silence.
                if (_bytesWritten < _buffer->size()) fillFrom(_bytesWritten);
            }
        }
        if (which == 2) {
            // The buffer may have stopped before the new file arrived.
            if (!_buffer->isPlaying()) _buffer->play(true);
            _stopRequested = false;
        } else if (which == 1) {
            // A stop caused by pause() is acknowledged and the batch stays open; any other ends
            // it.
            if (_stopRequested) {
                _pauseAck.set();
                continue;
            }
            _done = true;
            g.unlock();
            _buffer->stop();
            return 1;
        } else if (which == 0) {
            ++_thirds;
            const uint32_t T = _third, B = _buffer->size(), W = _writeCursor;
            uint32_t cursor = 0;
            _buffer->getPosition(&cursor);
            // The cursor should have left the third at W. With T 11025 and B 33075, W 0 expects at
            // least 11025; for the last third the cursor has wrapped, so a value above 22050 is
            // still inside it.
            const bool lags = W < B - T - 20 ? cursor < W + T : cursor > B - T;
            uint32_t read = cursor;
            // Jumps just past the third about to be rewritten, so fresh data is not heard too
            // early: for W 0 to 11075.
            if (lags) _buffer->setPosition((W + T) % B + 50);
            // Adding B before the remainder handles the wrap: from 22060 to 40 gives 11055 bytes.
            _playedBytes += (read + B - _lastPlayCursor) % B;
            _lastPlayCursor = read;
            Media* m = currentMedia();
            void* p = nullptr;
            uint32_t n = 0;
            if (ok(_buffer->lock(W, T, &p, &n, nullptr, nullptr))) {
                auto* out = static_cast<uint8_t*>(p);
                if (_silence || !m) {
                    std::memset(out, silenceByte(), n);
                    _buffer->unlock(p, n, nullptr, 0);
                    const uint32_t size = m ? m->size() : 0;
                    // Data of 50000 bytes with a third of 11025 counts as finished from 38975 on;
                    // the next wake-up then ends the batch.
                    if (_playedBytes >= (size > T ? size - T : size)) _done = true;
                } else {
                    uint32_t got = m->read(out, n);
                    while (got < n) {
                        // A loop fills the rest of the third from its loop start, so there is no
                        // gap; a one-shot turns to silence.
                        if (_once || !m->rewind(_loopStart)) {
                            _silence = true;
                            std::memset(out + got, silenceByte(), n - got);
                            break;
                        }
                        const uint32_t more = m->read(out + got, n - got);
                        // Without this exit, a medium that yields nothing after rewinding would
                        // keep the loop running forever.
                        if (more == 0) {
                            _silence = true;
                            std::memset(out + got, silenceByte(), n - got);
                            break;
                        }
                        got += more;
                    }
                    _buffer->unlock(p, n, nullptr, 0);
                }
            }
            // Moves on even when the lock failed, to stay in step with the notifications.
            _writeCursor = (W + T) % B;
        }
    }
}

bool Channel::fillFrom(uint32_t offset) {
    Media* m = currentMedia();
    if (!m || !_buffer || offset >= _buffer->size()) return false;
    const uint32_t B = _buffer->size();
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (!ok(_buffer->lock(offset, B - offset, &p1, &n1, &p2, &n2))) return false;
    // The range runs from the offset to the buffer's end, so it has to come back in one piece.
    if (n2 != 0 || _writeCursor > n1) {
        _buffer->unlock(p1, n1, p2, n2);
        return false;
    }
    auto* out = static_cast<uint8_t*>(p1);
    uint32_t got = m->read(out, n1);
    _bytesWritten += got;
    while (got < n1) {
        if (_once) {
            // Data shorter than one third is already complete, so the next refill writes silence
            // at once.
            if (_bytesWritten < _third) _silence = true;
            std::memset(out + got, silenceByte(), n1 - got);
            break;
        }
        const uint32_t more = m->rewind(_loopStart) ? m->read(out + got, n1 - got) : 0;
        if (more == 0) {
            std::memset(out + got, silenceByte(), n1 - got);
            break;
        }
        got += more;
        _bytesWritten += more;
    }
    _buffer->unlock(p1, n1, nullptr, 0);
    // A full fill wraps the cursor to 0, so the first refill goes to the first third. Appending at
    // another offset must not move it.
    if (offset == 0) _writeCursor = (_writeCursor + n1) % B;
    return true;
}

// ---------------------------------------------------------------- stopping, pausing, polling

void Channel::release() {
    if (_state == kIdle) return;
    if (_reservation != kStreamReserved) {
        // A stream reservation keeps its buffer for the next file, and it is just rewound.
        _buffer.reset();
    } else if (_buffer) {
        _buffer->setPosition(0);
    }
    // Needs the current entry, so callers release before they clear the play list or advance it.
    Media* m = currentMedia();
    if (m && _release) m->unload();
    _handle = 0;
    _release = false;
    _state = kIdle;
}

void Channel::checkStreamEnd() {
    if (_starting) {
        // The worker has not taken the start yet; nothing has ended.
        if (!_threadPlaying) return;
        _starting = false;
    }
    if (_threadPlaying) return;
    // Joins the worker before release() drops the buffer it uses.
    if (_reservation != kStreamReserved) destroyStreaming();
    release();
    clearPlayList();
}

// Must be called regularly: a finished sound keeps its buffer and state until then, and the next
// listed medium does not start.
void Channel::poll() {
    if (_state == kPlaying) {
        if (_bufferMode == 0) {
            checkStreamEnd();
        } else if (_buffer && !_buffer->isPlaying()) {
            release();
            bool more;
            {
                std::lock_guard<std::mutex> g(_lock);
                ++_current;
                more = _current < _playList.size();
            }
            if (more) {
                if (prepare()) {
                    // Hands the mute on to the next medium, whose new buffer got its normal volume
                    // in prepare().
                    beginPlayback(_muted);
                } else {
                    clearPlayList();
                }
            } else {
                clearPlayList();
            }
        }
    } else if (_state == kPaused && _bufferMode == 0) {
        checkStreamEnd();
    }
    if (_state == kPlaying && _fadeDone) {
        _fadeDone = false;
        // A finished fade leaves a flag behind, and the actual stop happens here, in the polling
        // thread.
        stop(0);
    }
}

bool Channel::stop(int fadeMs) {
    if (!Device::current()) return true;
    // A stop during a fade cancels it and ends the sound at once, whatever fade time is given.
    if (_fader) {
        _fader->cancel();
        _fader.reset();
    } else if (fadeMs > 0 && !_once && _state == kPlaying) {
        _fader = std::make_unique<ChannelFader>(this, deviceVolume(), fadeMs);
        _fader->start();
        // The sound is still playing at this point; poll() finishes the stop after the fade.
        return true;
    }
    _fadeDone = false;
    if (_buffer && !ok(_buffer->stop())) return false;
    if (_state == kIdle) return true;
    if (_bufferMode == 1) {
        release();
        clearPlayList();
        return true;
    }
    // The pause has used up the stop signal, so the worker is waiting again. With the flag cleared
    // first, a new signal now ends the batch.
    if (_stopRequested) {
        _stopRequested = false;
        _stopped.set();
    }
    {
        // A start the stream thread has not taken yet is taken back here, so a stop right after
        // a play does not wait for a thread that will never run this batch.
        std::lock_guard<std::mutex> g(_lock);
        _start.reset();
        _startPending = false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((_running.isSet() || _startPending) && _thread.joinable()) {
        if (std::chrono::steady_clock::now() > deadline) {
            plat::log::warning("sound: a stream thread did not stop within 5 s");
            break;
        }
        {
            std::lock_guard<std::mutex> g(_lock);
            // Repeated each round, because a worker just beginning a batch resets this signal and
            // would miss a single one.
            _stopped.set();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (_reservation != kStreamReserved) destroyStreaming();
    release();
    clearPlayList();
    _starting = false;
    return true;
}

bool Channel::pause() {
    if (_state != kPlaying || _fader || !_buffer) return false;
    {
        std::lock_guard<std::mutex> g(_lock);
        // Set before the buffer stops, since the worker tells a pause from a stop by this flag.
        _stopRequested = true;
        _pauseAck.reset();
    }
    _buffer->stop();
    _buffer->getPosition(&_pauseCursor);
    if (_bufferMode == 0) {
        Signal* ack[1] = {&_pauseAck};
        // Gives the worker up to 100 ms to take the stop signal while the flag still holds.
        waitAny(ack, 1, 100);
    }
    _state = kPaused;
    return true;
}

bool Channel::resume() {
    if (_state != kPaused) return false;
    beginPlayback(_muted);
    if (_muted) mute();
    return true;
}

bool Channel::mute() {
    // Saved just on the first mute; a second would store the muted volume and unmute() would stay
    // silent.
    if (!_muted) {
        _savedVolume = deviceVolume();
        _muted = true;
    }
    if (_buffer) _buffer->setVolume(kVolumeMin);
    return true;
}

bool Channel::unmute() {
    _muted = false;
    if (_buffer) return ok(_buffer->setVolume(_savedVolume));
    return true;
}

// ---------------------------------------------------------------- properties

bool Channel::setAttenuation(int v) {
    v = std::clamp(v, kVolumeMin, 0);
    _attenuation = v;
    // While muted, the new value waits for unmute() and the buffer stays silent.
    if (_muted) {
        _savedVolume = v;
        return true;
    }
    return _buffer && ok(_buffer->setVolume(v));
}

int Channel::deviceVolume() const {
    int32_t v = 0;
    if (_buffer) _buffer->getVolume(&v);
    return v;
}

bool Channel::setFrequencyHz(uint32_t hz) {
    if (!_buffer) return false;
    return ok(_buffer->setFrequency(std::clamp<uint32_t>(hz, 100, 100000)));
}

bool Channel::setFrequencyFactor(float factor) {
    // Kept even when no buffer exists yet. Factor 0.5 on 22050 Hz gives 11025 Hz; zero or a
    // negative factor ends at the 100 Hz floor.
    _frequencyFactor = factor;
    const Media* m = currentMedia();
    if (!m || !_buffer) return false;
    const float f = std::max(0.0f, factor);
    return setFrequencyHz(uint32_t(f * float(m->sampleRate())));
}

bool Channel::setPosition(const float p[3]) {
    std::copy(p, p + 3, _position);
    _repositioned = true;
    return _buffer && ok(_buffer->set3DPosition(p[0], p[1], p[2]));
}

bool Channel::getPosition(float p[3]) const { return _buffer && ok(_buffer->get3DPosition(&p[0], &p[1], &p[2])); }

bool Channel::setVelocity(const float v[3]) { return _buffer && ok(_buffer->set3DVelocity(v[0], v[1], v[2])); }

bool Channel::setConeOrientation(const float v[3]) {
    return _buffer && ok(_buffer->setConeOrientation(v[0], v[1], v[2]));
}

bool Channel::setConeAngles(uint32_t inside, uint32_t outside) {
    return _buffer && ok(_buffer->setConeAngles(inside, outside));
}

bool Channel::setMinDistance(float d) {
    // Written as a negated range so that NaN is refused along with zero, negative and huge values.
    if (!(d > 0.0f && d < 1e9f)) return false;
    _minDistance = d;
    return _buffer && ok(_buffer->setMinDistance(d));
}

bool Channel::setMaxDistance(float d) {
    if (!(d > 0.0f && d < 1e9f)) return false;
    _maxDistance = d;
    return _buffer && ok(_buffer->setMaxDistance(d));
}

bool Channel::isFree() {
    // Polling first lets a sound that has just ended count as gone.
    poll();
    return _state == kIdle && _reservation == kFree;
}

bool Channel::isBusy() {
    poll();
    return _state != kIdle;
}

// Asks the device: a paused channel is not playing here, though isBusy() reports it as busy.
bool Channel::isPlaying() const { return _buffer && _buffer->isPlaying(); }

Media* Channel::currentMedia() const { return _current < _playList.size() ? _playList[_current] : nullptr; }

int Channel::currentMediaId() const {
    const Media* m = _state == kIdle ? nullptr : currentMedia();
    return m ? m->id() : 0;
}

bool Channel::streamDone() const {
    std::lock_guard<std::mutex> g(_lock);
    return _done;
}

size_t Channel::queuedFiles() const {
    std::lock_guard<std::mutex> g(_lock);
    // Names the worker has already taken remain in the list until the batch ends: five names with
    // two taken give 3.
    return _queue.size() - _queueRead;
}
