/*
 * Moves messages through a fixed pool of slots. add copies a message into a free slot and queues
 * the slot's number; draw steps the head of that queue until it and its gap are inside the band,
 * passes the number to the scrolling list, and frees the slot once the text is past the left edge.
 * Movement is the time between draws multiplied by a speed that fitFont derives from the font, so
 * init must come before add or draw has any effect.
 */
#include "CockpitRender/MessageTicker.h"

#include <cstring>

namespace g2 = plat::gfx2d;

namespace {
const std::string kDigits(80, '0');
const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}  // namespace

MessageTicker::MessageTicker() {
    // Texts up to this length are later copied in without allocating.
    for (TickerMessage& m : _slots) m.text.reserve(128);
}

MessageTicker::~MessageTicker() {
    if (_initialised) shutdown();
}

bool MessageTicker::init(int width, int height, float speed, const char* face, int top) {
    if (_initialised) shutdown();
    std::strncpy(_fontFace, face ? face : "Arial", kFaceLength - 1);
    _fontFace[kFaceLength - 1] = '\0';
    // Set before fitFont, which refuses to work on an uninitialised ticker.
    _initialised = true;
    fitFont(width, height, speed);
    _paused = false;
    _top = top;
    clear();
    return true;
}

bool MessageTicker::shutdown() {
    clear();
    _font.reset();
    _initialised = false;
    return true;
}

bool MessageTicker::fitFont(int width, int height, float speed) {
    if (!_initialised) return false;
    _font.reset();
    // Turns pixels per millisecond back into characters a second, so it must run before _charWidth
    // is replaced: 0.104 at 8 pixels a character gives 13. The fallback serves when no width has
    // been measured.
    if (speed < 0.0f) speed = _charWidth > 0 ? _speed * 1000.0f / float(_charWidth) : 13.0f;
    // A negative height asks for a character height, a positive one for a cell height; a screen
    // 480 high gives -13.
    _font = g2::Font::create(-int(height * 0.02875), 400, false, _fontFace);
    const int digitsWidth = _font->textWidth(kDigits);
    if (digitsWidth > width && digitsWidth > 0) {
        // Shrinks the cell in proportion: 16 high with digits 800 wide in a 640 band becomes 12.
        const int cell = int(double(_font->height()) / double(digitsWidth) * double(width));
        _font = g2::Font::create(cell > 0 ? cell : 1, 400, false, _fontFace);
    }
    _bandWidth = width;
    _charWidth = _font->textWidth(kLetters) / 52;
    _lineHeight = _font->height();
    _speed = float(_charWidth) * speed * 0.001f;
    return true;
}

// The test keeps a second release of the same slot from lowering the count twice.
void MessageTicker::freeSlot(int slot) {
    if (!_slotUsed[slot]) return;
    _slotUsed[slot] = false;
    --_usedCount;
}

bool MessageTicker::clear() {
    _active = false;
    // Zero causes no jump: the next draw finds the ticker inactive, moves nothing and records its
    // own time.
    _lastDrawMs = 0;
    _lastBlinkMs = 0;
    _paused = false;
    for (int i = 0; i < _pendingCount; ++i) freeSlot(_pending[(_pendingHead + i) % kSlotCount]);
    _pendingHead = _pendingCount = 0;
    _scrollCount = 0;
    _usedCount = 0;
    for (bool& used : _slotUsed) used = false;
    return true;
}

bool MessageTicker::add(const TickerMessage& message) {
    if (!_initialised) return false;
    // A full ticker drops the message without a word: the messages already in it go on.
    if (_usedCount >= _slotCount) return true;
    // The search needs no bound because the count test above guarantees a free slot, provided
    // _usedCount agrees with the flags.
    int slot = 0;
    while (_slotUsed[slot]) ++slot;
    _slotUsed[slot] = true;
    ++_usedCount;
    TickerMessage& m = _slots[slot];
    m.text.assign(message.text);
    m.colour = message.colour;
    m.blink = message.blink;
    m.pauseMs = message.pauseMs;
    m.x = float(_bandWidth);
    _pending[(_pendingHead + _pendingCount) % kSlotCount] = slot;
    ++_pendingCount;
    return true;
}

bool MessageTicker::getBandRect(int rect[4]) const {
    if (!_initialised || !_active) return false;
    rect[0] = 0, rect[1] = _top, rect[2] = _bandWidth, rect[3] = _top + _lineHeight + 4;
    return true;
}

// Draws at the old position, then moves. A message hidden by its blink phase still advances, and
// the width is handed back for the caller's gap test.
bool MessageTicker::stepMessage(g2::DC& dc, TickerMessage& m, float step, int y, uint32_t& pauseFound, int& width) {
    width = _font ? _font->textWidth(m.text) : 0;
    const int left = int(m.x);
    m.x -= step;
    if (!(m.blink && _blinkPhase)) {
        dc.setTextColour(m.colour);
        dc.textOut(left, y, m.text);
    }
    // Only the first message to pass the middle in a draw can stop the ticker, and clearing
    // pauseMs makes it do so once. In a 640 band a text 100 wide triggers below x = 270.
    if (!_paused && pauseFound == 0 && m.pauseMs > 0 && m.x < float(_bandWidth / 2 - width / 2)) {
        pauseFound = m.pauseMs;
        m.pauseMs = 0;
    }
    return int(m.x) < -width;
}

bool MessageTicker::draw(g2::DC& dc, uint32_t nowMs) {
    if (!_initialised) return false;
    dc.selectFont(_font);
    dc.setTextColour(TickerMessage::kDefaultColour);
    dc.setBkMode(g2::TRANSPARENT);
    dc.setTextAlign(g2::TA_LEFT | g2::TA_TOP);
    if (_active) {
        if (_paused && int64_t(nowMs) - int64_t(_pauseStartMs) > int64_t(_pauseMs)) _paused = false;
        float step = 0.0f;
        if (!_paused) {
            // Signed 64-bit arithmetic makes a clock that went back negative, cut to zero below,
            // where unsigned would wrap to a huge step.
            step = float(int64_t(nowMs) - int64_t(_lastDrawMs)) * _speed;
            if (step < 0.0f) step = 0.0f;
        }
        // Taken before any message retires, so the band stays for one more draw after the last
        // text has left.
        const bool empty = _scrollCount == 0 && _pendingCount == 0;
        const int y = _top + 2;
        uint32_t pauseFound = 0;
        int width = 0;
        // The index stays put on removal, since the next message has moved into its place.
        for (int i = 0; i < _scrollCount;) {
            const int slot = _scrolling[i];
            if (stepMessage(dc, _slots[slot], step, y, pauseFound, width)) {
                freeSlot(slot);
                for (int j = i + 1; j < _scrollCount; ++j) _scrolling[j - 1] = _scrolling[j];
                --_scrollCount;
            } else {
                ++i;
            }
        }
        // At most one message enters at a time: the next starts once this one and the gap are in.
        const int gap = int(0.08 * _bandWidth);
        while (_pendingCount > 0) {
            const int slot = _pending[_pendingHead];
            TickerMessage& m = _slots[slot];
            stepMessage(dc, m, step, y, pauseFound, width);
            // With a band of 640, a gap of 51 and a width of 100, the message moves on once x is
            // below 489.
            if (!(m.x + float(width + gap) < float(_bandWidth))) break;
            _pendingHead = (_pendingHead + 1) % kSlotCount;
            --_pendingCount;
            _scrolling[_scrollCount++] = slot;
            // The new head is drawn at the right edge without moving, as this frame's step belongs
            // to the message before it.
            step = 0.0f;
        }
        if (empty) _active = false;
        if (pauseFound > 0) {
            _paused = true;
            _pauseStartMs = nowMs;
            _pauseMs = pauseFound;
        }
    }
    if (!_active && _pendingCount > 0) {
        _paused = false;
        _active = true;
        // Placed again because fitFont may have changed the band width since add.
        _slots[_pending[_pendingHead]].x = float(_bandWidth);
    }
    if (int64_t(nowMs) - int64_t(_lastBlinkMs) > 300) {
        _lastBlinkMs = nowMs;
        _blinkPhase = !_blinkPhase;
    }
    // Updated during a pause too, so the paused time does not turn into one large step afterwards.
    _lastDrawMs = nowMs;
    return true;
}
