// The device, its buffers, the software mixer and the null sink.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/audio.h"
#include "platform/audio/backend.h"
#include "platform/log.h"
#include "platform/video/profile.h"

namespace plat::audio {

// ---------------------------------------------------------------- signals and workers

struct Sync {
    std::mutex m;
    std::condition_variable cv;
    int busy = 0;  // registered workers not inside waitAny
    struct Waiter {
        Signal* const* s;
        int n;
    };
    // Points at Waiter objects on the stacks of threads inside waitAny; each thread removes its
    // own entry before it returns.
    std::vector<Waiter*> waiting;
    // The caller must hold m, since set_ is read here without locking.
    bool anySetFor(const Waiter& w) const {
        for (int i = 0; i < w.n; ++i)
            if (w.s[i]->set_) return true;
        return false;
    }
};

namespace {
// One mutex and one condition variable serve all signals, which is what lets a thread wait on
// several signals at once.
Sync& sync() {
    static Sync s;
    return s;
}
// Tells waitAny whether the calling thread is included in busy; other threads may wait too without
// disturbing the count.
thread_local bool tlWorker = false;
}  // namespace

Signal::Signal(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {}

// Wakes all waiters because they share one condition variable: waking a single thread could pick
// one that waits for a different signal.
void Signal::set() {
    Sync& s = sync();
    std::lock_guard<std::mutex> g(s.m);
    set_ = true;
    s.cv.notify_all();
}

void Signal::reset() {
    Sync& s = sync();
    std::lock_guard<std::mutex> g(s.m);
    set_ = false;
}

bool Signal::isSet() const {
    Sync& s = sync();
    std::lock_guard<std::mutex> g(s.m);
    return set_;
}

// Scans the signals in array order, so the lowest index wins when several are set, and consumes
// just that one if it is auto-reset. The scan comes before any waiting, so a signal set earlier is
// found at once and ms = 0 acts as a poll.
int waitAny(Signal* const* signals, int n, uint32_t ms) {
    Sync& s = sync();
    std::unique_lock<std::mutex> g(s.m);
    Sync::Waiter w{signals, n};
    const bool worker = tlWorker;
    // A waiting worker counts as idle. The count is raised again below under the same lock that
    // consumed the signal, so settleWorkers cannot see a moment in which the signal is gone and
    // the worker still looks idle.
    if (worker) --s.busy;
    s.waiting.push_back(&w);
    // settleWorkers sleeps on the same condition variable and must look again now that busy and
    // the waiting list have changed.
    s.cv.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int found = -1;
    for (;;) {
        for (int i = 0; i < n; ++i) {
            if (signals[i]->set_) {
                if (!signals[i]->manual_) signals[i]->set_ = false;
                found = i;
                break;
            }
        }
        if (found >= 0) break;
        if (ms == 0xFFFFFFFFu) {
            s.cv.wait(g);
        } else if (s.cv.wait_until(g, deadline) == std::cv_status::timeout) {
            break;
        }
    }
    s.waiting.erase(std::find(s.waiting.begin(), s.waiting.end(), &w));
    if (worker) ++s.busy;
    s.cv.notify_all();
    return found;
}

// Raises busy on behalf of a worker and can be called from another thread, as it leaves tlWorker
// alone. Each call needs one enterWorker on the worker thread and one workerDone at its end.
void beginWorker() {
    Sync& s = sync();
    std::lock_guard<std::mutex> g(s.m);
    ++s.busy;
}

// Marks the calling thread without touching busy. Without an earlier beginWorker, the first
// waitAny would take busy below zero.
void enterWorker() { tlWorker = true; }

// Clears the mark first, so a second call, or a call from a thread that is no worker, changes
// nothing.
void workerDone() {
    if (!tlWorker) return;
    tlWorker = false;
    Sync& s = sync();
    std::lock_guard<std::mutex> g(s.m);
    --s.busy;
    s.cv.notify_all();
}

// Blocks until no worker is running and none is about to run. After 5 s it logs a warning and
// returns, so a stuck worker delays the caller but does not hang it.
void settleWorkers() {
    Sync& s = sync();
    std::unique_lock<std::mutex> g(s.m);
    const bool ok = s.cv.wait_for(g, std::chrono::seconds(5), [&] {
        if (s.busy > 0) return false;
        // busy alone is not enough: a thread whose signal was just set still counts as idle until
        // it wakes. A waiter with a set signal therefore counts as work to come.
        for (const Sync::Waiter* w : s.waiting)
            if (s.anySetFor(*w)) return false;
        return true;
    });
    if (!ok) plat::log::warning("audio: stream workers did not settle within 5 s; mixing on");
}

// ---------------------------------------------------------------- device state

struct Device::State {
    std::mutex m;  // buffers, their mixer state and the listener
    std::vector<Buffer*> buffers;
    float front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
    float lpos[3] = {0, 0, 0}, lvel[3] = {0, 0, 0};
    float doppler = 0.0f;
    // Holds interleaved left and right sums for one block of kMaxMixFrames, and is sized in the
    // constructor so that mixing need not allocate.
    std::vector<float> accum;  // mixer scratch, sized once
    // Signals gathered under the device lock and set after it is released. The pointers are not
    // owned, so a signal must outlive the buffers that name it.
    std::vector<Signal*> fired;
    // null sink
    uint32_t frameThousandths = 0;
    uint64_t framesMixed = 0;
    // Separate from m, so copying out a long recording does not hold up the mixer or calls on
    // buffers.
    mutable std::mutex recM;
    std::vector<int16_t> recording;
    // Frame number of recording[0]; it grows whenever frames are dropped or cleared, so positions
    // in the recording stay absolute.
    uint64_t recordingFirst = 0;
    std::vector<int16_t> chunk;
    void* backendData = nullptr;
};

namespace {
std::mutex gDeviceM;
Device* gDevice = nullptr;
uint16_t gMaster = 0xFFFF;
std::mutex gMasterM;
constexpr uint32_t kMaxMixFrames = 8192;
constexpr uint32_t kNullChunk = 220;  // 10 ms at 22050 Hz
// Counted in samples, not frames: 60 seconds of stereo at 22050 Hz, or 2,646,000 values.
constexpr size_t kRecordCap = 22050u * 2u * 60u;
}  // namespace

// Derives the frame size and byte rate: 22050 Hz, 2 channels and 16 bits give align 4 and 88200
// bytes per second. Nothing is checked here; createBuffer does that.
Format pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
    Format f;
    f.tag = 1;
    f.channels = channels;
    f.rate = rate;
    f.bits = bits;
    f.align = uint16_t(channels * bits / 8);
    f.bytesPerSecond = rate * f.align;
    return f;
}

Device::Device() : st_(std::make_unique<State>()) {
    st_->accum.assign(kMaxMixFrames * 2, 0.0f);
    st_->fired.reserve(64);
    st_->chunk.assign(kNullChunk * 2, 0);
}

Device::~Device() = default;

// Returns null when a device is already open, so a caller that wants the existing one uses
// current. The non-recursive gDeviceM is held throughout, so sdlOpen must not call open, current
// or close on this thread.
Device* Device::open() {
    std::lock_guard<std::mutex> g(gDeviceM);
    if (gDevice) return nullptr;
    auto* d = new Device();
    if (plat::profile::current() == plat::profile::Profile::Desktop) {
        uint32_t rate = 0;
        if (backend::sdlOpen(d, &rate)) {
            d->backend_ = Backend::Sdl;
            d->rate_ = rate;
        }
    }
    // Reached with None under the profiles other than Desktop, and on Desktop when SDL could not
    // open; both end up on the null sink.
    if (d->backend_ == Backend::None) {
        d->backend_ = Backend::Null;
        d->rate_ = 22050;
        plat::log::info("sound: null sink, 22050 Hz");
    }
    gDevice = d;
    return d;
}

Device* Device::current() {
    std::lock_guard<std::mutex> g(gDeviceM);
    return gDevice;
}

// Unpublishes the device first, then closes the SDL backend, then cuts the buffers loose, and
// deletes the device last. Calling it with no device open does nothing.
void Device::close() {
    Device* d;
    {
        std::lock_guard<std::mutex> g(gDeviceM);
        d = gDevice;
        gDevice = nullptr;
    }
    if (!d) return;
    if (d->backend_ == Backend::Sdl) backend::sdlClose(d);
    {
        // Buffers that outlive the device stop being mixed.
        std::lock_guard<std::mutex> g(d->st_->m);
        // Buffers belong to their creators and may live on. With a null device_, play and stop
        // answer kErrBufferLost and duplicate returns null.
        for (Buffer* b : d->st_->buffers) b->device_ = nullptr;
        d->st_->buffers.clear();
    }
    delete d;
}

void Device::attach(Buffer* b) {
    std::lock_guard<std::mutex> g(st_->m);
    st_->buffers.push_back(b);
}

void Device::detach(Buffer* b) {
    std::lock_guard<std::mutex> g(st_->m);
    auto it = std::find(st_->buffers.begin(), st_->buffers.end(), b);
    if (it != st_->buffers.end()) st_->buffers.erase(it);
}

// Refuses formats whose align does not match channels and bits, which the rest of the code relies
// on when it divides by align. The size limit is 256 MB. The caller owns the buffer; the device
// keeps a plain pointer until the buffer's destructor detaches it.
std::unique_ptr<Buffer> Device::createBuffer(const Format& f, uint32_t size, uint32_t flags, int32_t* result) {
    const bool ok = f.tag == 1 && (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) &&
                    f.rate >= 100 && f.rate <= 100000 && f.align == f.channels * f.bits / 8 && size > 0 &&
                    size <= (256u << 20);
    if (!ok) {
        if (result) *result = kErrInvalidParam;
        return nullptr;
    }
    // Drops a trailing partial frame: 1001 bytes of 16-bit mono become 1000. A size below one
    // frame leaves nothing and is refused.
    const uint32_t whole = size - size % f.align;
    if (whole == 0) {
        if (result) *result = kErrInvalidParam;
        return nullptr;
    }
    // Starts as silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed
    // 16-bit ones.
    auto data = std::make_shared<std::vector<uint8_t>>(whole, f.bits == 8 ? 0x80 : 0);
    std::unique_ptr<Buffer> b(new Buffer(this, f, whole, flags, std::move(data)));
    attach(b.get());
    if (result) *result = kOk;
    return b;
}

int32_t Device::setListenerOrientation(const float front[3], const float top[3]) {
    std::lock_guard<std::mutex> g(st_->m);
    std::copy(front, front + 3, st_->front);
    std::copy(top, top + 3, st_->top);
    return kOk;
}

int32_t Device::setListenerPosition(float x, float y, float z) {
    std::lock_guard<std::mutex> g(st_->m);
    st_->lpos[0] = x, st_->lpos[1] = y, st_->lpos[2] = z;
    return kOk;
}

int32_t Device::setListenerVelocity(float x, float y, float z) {
    std::lock_guard<std::mutex> g(st_->m);
    st_->lvel[0] = x, st_->lvel[1] = y, st_->lvel[2] = z;
    return kOk;
}

int32_t Device::setDopplerFactor(float factor) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(factor >= 0.0f && factor <= 10.0f)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(st_->m);
    st_->doppler = factor;
    return kOk;
}

float Device::dopplerFactor() const {
    std::lock_guard<std::mutex> g(st_->m);
    return st_->doppler;
}

// ---------------------------------------------------------------- buffers

Buffer::Buffer(Device* device, const Format& format, uint32_t size, uint32_t flags,
               std::shared_ptr<std::vector<uint8_t>> data)
    : device_(device), format_(format), size_(size), flags_(flags), data_(std::move(data)) {}

// Detaches only from the device that is open now; the pointer is compared, not followed. After
// close, device_ is null and there is nothing to detach from.
Buffer::~Buffer() {
    Device* d = Device::current();
    if (d && device_ == d) d->detach(this);
}

namespace {
// The device lock of a buffer, or a dummy one once the device is gone.
std::mutex& lockOf(Device* d) {
    static std::mutex orphan;
    return d ? d->state()->m : orphan;
}
}  // namespace

// Hands out pointers into a staging copy, so the mixer goes on reading the old data until unlock.
// A range past the end is split: with size 1000, offset 900 and length 300, part 1 is the last 100
// bytes and part 2 the first 200.
int32_t Buffer::lock(uint32_t offset, uint32_t length, void** p1, uint32_t* n1, void** p2, uint32_t* n2) {
    if (!p1 || !n1 || offset >= size_ || length == 0 || length > size_) return kErrInvalidParam;
    // Allocated on the first lock and kept from then on, so the pointers handed out stay valid for
    // the buffer's lifetime.
    if (staging_.size() != size_) staging_.assign(size_, 0);
    *p1 = staging_.data() + offset;
    if (offset + length <= size_) {
        *n1 = length;
        if (p2) *p2 = nullptr;
        if (n2) *n2 = 0;
    } else {
        *n1 = size_ - offset;
        if (!p2 || !n2) return kErrInvalidParam;
        *p2 = staging_.data();
        *n2 = length - *n1;
    }
    return kOk;
}

// Copies the staged bytes into the shared data under the device lock, so duplicates hear the
// change too. The lengths may be shorter than those locked, and a null or empty part is skipped.
int32_t Buffer::unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) {
    std::lock_guard<std::mutex> g(lockOf(device_));
    auto put = [&](void* p, uint32_t n) {
        if (!p || n == 0) return true;
        const uint8_t* src = static_cast<uint8_t*>(p);
        // The target offset is taken from the pointer itself, so a pointer outside the staging
        // block is refused before anything is copied from it.
        if (src < staging_.data() || src + n > staging_.data() + staging_.size()) return false;
        std::memcpy(data_->data() + (src - staging_.data()), src, n);
        return true;
    };
    return put(p1, n1) && put(p2, n2) ? kOk : kErrInvalidParam;
}

// Leaves the cursor where it is: playing after stop resumes there, while a buffer that ran to its
// end starts again at 0.
int32_t Buffer::play(bool looping) {
    if (!device_) return kErrBufferLost;
    std::lock_guard<std::mutex> g(lockOf(device_));
    playing_ = true;
    looping_ = looping;
    return kOk;
}

int32_t Buffer::stop() {
    if (!device_) return kErrBufferLost;
    std::vector<Signal*> fire;
    {
        std::lock_guard<std::mutex> g(lockOf(device_));
        // Stopping a buffer that is not playing fires nothing, so a sound that already ended does
        // not signal its stop twice.
        if (playing_)
            for (const Notification& n : notify_)
                if (n.offset == kNotifyAtStop) fire.push_back(n.signal);
        playing_ = false;
    }
    // Set after the device lock is released, because a woken thread may call straight back into
    // this buffer.
    for (Signal* s : fire) s->set();
    return kOk;
}

bool Buffer::isPlaying() const {
    std::lock_guard<std::mutex> g(lockOf(device_));
    return device_ && playing_;
}

// Takes the whole frames from the upper 32 bits of the cursor, so the answer is a multiple of
// align.
int32_t Buffer::getPosition(uint32_t* play) const {
    if (!play) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    *play = uint32_t(cursor_ >> 32) * format_.align;
    return kOk;
}

int32_t Buffer::setPosition(uint32_t play) {
    if (play >= size_) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    // Rounds down to a whole frame and clears the fraction: byte 7 with align 4 becomes frame 1,
    // which getPosition reports as 4.
    cursor_ = uint64_t(play / format_.align) << 32;
    return kOk;
}

int32_t Buffer::setVolume(int32_t v) {
    if (!(flags_ & kCtrlVolume)) return kErrControlUnavail;
    if (v < kVolumeMin || v > 0) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    volume_ = v;
    return kOk;
}

int32_t Buffer::getVolume(int32_t* v) const {
    if (!v) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    *v = volume_;
    return kOk;
}

// Zero is stored as it is and means the format's own rate; getFrequency and the mixer both resolve
// it when they read it.
int32_t Buffer::setFrequency(uint32_t hz) {
    if (!(flags_ & kCtrlFrequency)) return kErrControlUnavail;
    if (hz != 0 && (hz < 100 || hz > 100000)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    frequency_ = hz;
    return kOk;
}

int32_t Buffer::getFrequency(uint32_t* hz) const {
    if (!hz) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    *hz = frequency_ ? frequency_ : format_.rate;
    return kOk;
}

int32_t Buffer::setPan(int32_t pan) {
    if (!(flags_ & kCtrlPan)) return kErrControlUnavail;
    if (pan < -10000 || pan > 10000) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    pan_ = pan;
    return kOk;
}

// Checks every entry before changing anything, so a refused list leaves the old one in place. The
// new list replaces the old one entirely and is accepted only while the buffer is stopped.
int32_t Buffer::setNotifications(const std::vector<Notification>& positions) {
    if (!(flags_ & kCtrlNotify)) return kErrControlUnavail;
    for (const Notification& n : positions)
        if (!n.signal || (n.offset != kNotifyAtStop && n.offset >= size_)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    if (playing_) return kErrInvalidCall;
    notify_ = positions;
    return kOk;
}

int32_t Buffer::set3DPosition(float x, float y, float z) {
    if (!(flags_ & kCtrl3D)) return kErrControlUnavail;
    // A NaN or infinite coordinate would spread through distance and gain into the sums of all
    // buffers mixed with this one.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    pos_[0] = x, pos_[1] = y, pos_[2] = z;
    return kOk;
}

int32_t Buffer::get3DPosition(float* x, float* y, float* z) const {
    if (!(flags_ & kCtrl3D)) return kErrControlUnavail;
    if (!x || !y || !z) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    *x = pos_[0], *y = pos_[1], *z = pos_[2];
    return kOk;
}

int32_t Buffer::set3DVelocity(float x, float y, float z) {
    if (!(flags_ & kCtrl3D)) return kErrControlUnavail;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    vel_[0] = x, vel_[1] = y, vel_[2] = z;
    return kOk;
}

int32_t Buffer::setMinDistance(float d) {
    if (!(flags_ & kCtrl3D)) return kErrControlUnavail;
    // Must be above zero because the mixer divides by a distance that is clamped to at least this
    // value.
    if (!(d > 0.0f && d < 1e9f)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    minDistance_ = d;
    return kOk;
}

int32_t Buffer::setMaxDistance(float d) {
    if (!(flags_ & kCtrl3D)) return kErrControlUnavail;
    if (!(d > 0.0f && d <= 1e9f)) return kErrInvalidParam;
    std::lock_guard<std::mutex> g(lockOf(device_));
    maxDistance_ = d;
    return kOk;
}

float Buffer::minDistance() const {
    std::lock_guard<std::mutex> g(lockOf(device_));
    return minDistance_;
}

float Buffer::maxDistance() const {
    std::lock_guard<std::mutex> g(lockOf(device_));
    return maxDistance_;
}

int32_t Buffer::setConeAngles(uint32_t inside, uint32_t outside) {
    if (!(flags_ & kCtrl3D)) return kErrControlUnavail;
    return inside <= 360 && outside <= 360 ? kOk : kErrInvalidParam;
}

int32_t Buffer::setConeOrientation(float, float, float) { return flags_ & kCtrl3D ? kOk : kErrControlUnavail; }

// Shares the sample data but starts with the defaults of a new buffer: stopped, cursor 0, full
// volume, centre pan, the format's rate and no notifications. Callers must set again whatever they
// need from the source buffer.
std::unique_ptr<Buffer> Buffer::duplicate() {
    if (!device_) return nullptr;
    std::unique_ptr<Buffer> b(new Buffer(device_, format_, size_, flags_, data_));
    device_->attach(b.get());
    return b;
}

// ---------------------------------------------------------------- mixer

struct Mixer {
    // Adds one playing buffer to the sums in acc, moves its cursor on and gathers the
    // notifications it passed. The caller holds the device lock, which guards all the fields read
    // and written here.
    static void mixBuffer(Device::State& st, Buffer& b, uint32_t devRate, float* acc, uint32_t frames) {
        const Format& f = b.format_;
        const uint32_t total = b.size_ / f.align;
        if (total == 0) return;
        // Volume is in hundredths of a decibel and amplitude falls tenfold per 20 dB, hence the
        // 2000: -2000 gives 0.1.
        float gain = std::pow(10.0f, float(b.volume_) / 2000.0f);
        float gl = 1.0f, gr = 1.0f;
        // Pan lowers the far side and leaves the near one at full level: -2000 keeps the left at 1
        // and takes the right to 0.1.
        if (b.pan_ < 0) gr = std::pow(10.0f, float(b.pan_) / 2000.0f);
        if (b.pan_ > 0) gl = std::pow(10.0f, float(-b.pan_) / 2000.0f);
        double pitch = 1.0;
        if (b.flags_ & kCtrl3D) {
            const float* p = b.pos_;
            const float d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            // Returns before the cursor moves, so a buffer muted by distance keeps its place and
            // fires no notifications.
            if (d > b.maxDistance_ && (b.flags_ & kMuteAtMaxDistance)) return;
            const float dc = std::min(std::max(d, b.minDistance_), b.maxDistance_);
            // Full level up to the minimum distance, then inverse to distance: minimum 10 and
            // distance 20 give 0.5. Beyond the maximum distance the level stays constant.
            gain *= b.minDistance_ / dc;
            // At the listener's own position there is no direction to divide by, so pan and
            // Doppler are left out.
            if (d > 1e-3f) {
                // Pan by the side the source is on, relative to the listener's right.
                const float* fr = st.front;
                const float* up = st.top;
                // Cross product of up and front: the defaults (0,1,0) and (0,0,1) give (1,0,0), so
                // positive x is on the right.
                const float right[3] = {up[1] * fr[2] - up[2] * fr[1], up[2] * fr[0] - up[0] * fr[2],
                                        up[0] * fr[1] - up[1] * fr[0]};
                const float side = (p[0] * right[0] + p[1] * right[1] + p[2] * right[2]) / d;
                // side runs from -1 at the far left to 1 at the far right. Each channel fades only
                // when the source is on the other side: 0.25 gives left 0.75 and right 1.
                gl *= std::min(1.0f, 1.0f - side);
                gr *= std::min(1.0f, 1.0f + side);
                if (st.doppler > 0.0f) {
                    constexpr float c = 343.0f;
                    const float vs = (b.vel_[0] * p[0] + b.vel_[1] * p[1] + b.vel_[2] * p[2]) / d;
                    const float vl = (st.lvel[0] * p[0] + st.lvel[1] * p[1] + st.lvel[2] * p[2]) / d;
                    // Speeds are measured along the line from listener to source, so an
                    // approaching source has a negative vs. With factor 1 and vs = -34.3 the pitch
                    // is 343 / 308.7, about 1.11. The test on den avoids a zero or negative
                    // divisor near the speed of sound.
                    const float den = c + st.doppler * vs;
                    if (den > 1.0f) pitch = std::clamp(double((c + st.doppler * vl) / den), 0.25, 4.0);
                }
            }
        }
        const uint32_t rate = b.frequency_ ? b.frequency_ : f.rate;
        // Source frames per output frame in 32.32 fixed point: 11025 Hz on a 22050 Hz device gives
        // 2147483648, half a frame, so each source frame is heard twice.
        const uint64_t step = uint64_t(double(rate) * pitch / double(devRate) * 4294967296.0);
        const uint64_t end = uint64_t(total) << 32;
        const uint8_t* data = b.data_->data();
        const float l = gain * gl, r = gain * gr;
        const uint32_t before = uint32_t(b.cursor_ >> 32) * f.align;
        bool wrapped = false, ended = false;
        uint64_t cur = b.cursor_;
        for (uint32_t i = 0; i < frames; ++i) {
            // The end is noticed when a further frame is needed. A one-shot sound that finishes
            // exactly with the block therefore stops, and signals its stop, in the next one.
            if (cur >= end) {
                if (!b.looping_) {
                    ended = true;
                    break;
                }
                // Subtracts the length instead of resetting to 0, so the fraction survives and
                // loops do not drift.
                cur -= end;
                wrapped = true;
            }
            const uint32_t idx = uint32_t(cur >> 32) * f.align;
            float sl, sr;
            if (f.bits == 16) {
                sl = float(int16_t(uint16_t(data[idx] | (data[idx + 1] << 8))));
                sr = f.channels == 2 ? float(int16_t(uint16_t(data[idx + 2] | (data[idx + 3] << 8)))) : sl;
            } else {
                // Moves unsigned 8-bit samples to the signed 16-bit scale: 128 becomes 0 and 255
                // becomes 32512.
                sl = float((int(data[idx]) - 128) * 256);
                sr = f.channels == 2 ? float((int(data[idx + 1]) - 128) * 256) : sl;
            }
            acc[2 * i] += sl * l;
            acc[2 * i + 1] += sr * r;
            cur += step;
        }
        // The last step may land on the end after the loop's own check, so a looping cursor is
        // brought back into range before it is stored.
        if (cur >= end && b.looping_) cur -= end, wrapped = true;
        b.cursor_ = ended ? 0 : cur;
        // After an end the stored cursor is 0, but the notification test needs the place reached,
        // so the full size is used and positions in the tail still fire.
        const uint32_t after = ended ? b.size_ : uint32_t(cur >> 32) * f.align;
        for (const Notification& n : b.notify_) {
            if (n.offset == kNotifyAtStop) {
                if (ended) st.fired.push_back(n.signal);
                continue;
            }
            // The range includes its start and excludes its end, so a position on a block boundary
            // fires in one block, not two. After a wrap from 900 to 100, offsets from 900 up and
            // those below 100 match. A position fires at most once per block, however often it was
            // passed.
            const bool crossed = wrapped ? (n.offset >= before || n.offset < after)
                                         : (n.offset >= before && n.offset < after);
            if (crossed) st.fired.push_back(n.signal);
        }
        if (ended) b.playing_ = false;
    }
};

// Sums all playing buffers in floating point and converts once at the end, so loud buffers are
// clamped together and not one by one. The master gain is read once and holds for the whole call.
void Device::mix(int16_t* out, uint32_t frames) {
    State& st = *st_;
    float master;
    {
        std::lock_guard<std::mutex> g(gMasterM);
        master = float(gMaster) / 65535.0f;
    }
    while (frames > 0) {
        // Larger requests are cut into blocks that fit the scratch array; the device lock is
        // released and signals are set between them.
        const uint32_t n = std::min(frames, kMaxMixFrames);
        {
            std::lock_guard<std::mutex> g(st.m);
            std::fill(st.accum.begin(), st.accum.begin() + 2 * n, 0.0f);
            for (Buffer* b : st.buffers)
                if (b->playing_) Mixer::mixBuffer(st, *b, rate_, st.accum.data(), n);
            for (uint32_t i = 0; i < 2 * n; ++i)
                out[i] = int16_t(std::clamp(st.accum[i] * master, -32768.0f, 32767.0f));
            st.framesMixed += n;
        }
        // Signals are set outside the device lock: a woken worker may at once lock a buffer.
        for (Signal* s : st.fired) s->set();
        st.fired.clear();
        out += 2 * n;
        frames -= n;
    }
}

void Device::advance(uint32_t ms) {
    if (backend_ != Backend::Null) return;
    State& st = *st_;
    // Lets workers finish what earlier signals started before any cursor moves.
    settleWorkers();
    // The part of a frame left over is kept in thousandths of a frame: kept in whole
    // milliseconds it rounded up, and the clock ran a fifth fast in 5 ms steps at 22050 Hz.
    const uint64_t thousandths = uint64_t(ms) * rate_ + st.frameThousandths;
    // Four steps of 5 ms give 110, 110, 110 and 111 frames: each adds 110250 thousandths, and the
    // remainders of 250 make up the extra frame. The sum is 441 frames, exactly 20 ms.
    uint64_t frames = thousandths / 1000;
    st.frameThousandths = uint32_t(thousandths % 1000);
    while (frames > 0) {
        // Small blocks let the workers refill a streaming buffer between two blocks; one long
        // block could play past data they had not yet replaced.
        const uint32_t n = uint32_t(std::min<uint64_t>(frames, kNullChunk));
        mix(st.chunk.data(), n);
        {
            std::lock_guard<std::mutex> g(st.recM);
            if (st.recording.size() + 2 * n > kRecordCap) {
                // Drops half of the recording at once, so the costly move to the front happens
                // rarely. Clearing the lowest bit keeps the count even, so that left and right
                // stay paired.
                const size_t drop = st.recording.size() / 2 & ~size_t(1);
                st.recording.erase(st.recording.begin(), st.recording.begin() + drop);
                st.recordingFirst += drop / 2;
            }
            st.recording.insert(st.recording.end(), st.chunk.begin(), st.chunk.begin() + 2 * n);
        }
        // Waits for the refills that this block's notifications set off, so the next block mixes
        // the new data.
        settleWorkers();
        frames -= n;
    }
}

// Returns a copy taken under the recording lock together with its first frame number, so the two
// match even if mixing goes on.
std::vector<int16_t> Device::recorded(uint64_t* first) const {
    std::lock_guard<std::mutex> g(st_->recM);
    if (first) *first = st_->recordingFirst;
    return st_->recording;
}

uint64_t Device::framesMixed() const {
    std::lock_guard<std::mutex> g(st_->m);
    return st_->framesMixed;
}

void Device::clearRecording() {
    std::lock_guard<std::mutex> g(st_->recM);
    // Moves the start past the cleared frames, two samples each, so later recordings keep their
    // absolute frame numbers.
    st_->recordingFirst += st_->recording.size() / 2;
    st_->recording.clear();
}

// ---------------------------------------------------------------- master gain and names

float getMasterVolume() {
    std::lock_guard<std::mutex> g(gMasterM);
    return float(gMaster) / 65535.0f;
}

// Refuses NaN and infinity and clamps the rest to 0..1. The value is cut to 16 bits: 0.5 is stored
// as 32767, so getMasterVolume answers slightly less than 0.5.
bool setMasterVolume(float volume) {
    if (!std::isfinite(volume)) return false;
    std::lock_guard<std::mutex> g(gMasterM);
    gMaster = uint16_t(std::clamp(volume, 0.0f, 1.0f) * 65535.0f);
    return true;
}

uint16_t masterGainRaw() {
    std::lock_guard<std::mutex> g(gMasterM);
    return gMaster;
}

// Covers the error codes alone: kOk has no case and gets the default text. The strings are
// literals, so callers must not free them.
const char* resultName(int32_t code) {
    switch (code) {
        case kErrUnsupported: return "DSERR_UNSUPPORTED";
        case kErrGeneric: return "DSERR_GENERIC";
        case kErrNoAggregation: return "DSERR_NOAGGREGATION";
        case kErrOutOfMemory: return "DSERR_OUTOFMEMORY";
        case kErrInvalidParam: return "DSERR_INVALIDPARAM";
        case kErrAllocated: return "DSERR_ALLOCATED";
        case kErrControlUnavail: return "DSERR_CONTROLUNAVAIL";
        case kErrInvalidCall: return "DSERR_INVALIDCALL";
        case kErrPrioLevelNeeded: return "DSERR_PRIOLEVELNEEDED";
        case kErrBadFormat: return "DSERR_BADFORMAT";
        case kErrNoDriver: return "DSERR_NODRIVER";
        case kErrAlreadyInitialized: return "DSERR_ALREADYINITIALIZED";
        case kErrBufferLost: return "DSERR_BUFFERLOST";
        case kErrOtherAppHasPrio: return "DSERR_OTHERAPPHASPRIO";
        case kErrUninitialized: return "DSERR_UNINITIALIZED";
        default: return "Unknown HRESULT";
    }
}

}  // namespace plat::audio
