#pragma once
// The in-flight message ticker: one line of text scrolling right to left across the top of the
// screen over a dark band. Messages queue behind one another with a gap of 8 % of the screen
// width; one can blink, one can stop the whole ticker for a while when it reaches the middle.
// It moves with the time it is drawn with (the simulation's), so a pause stops it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/gfx2d.h"

struct TickerMessage {
    static constexpr plat::gfx2d::Colour kDefaultColour = plat::gfx2d::rgb(255, 215, 178);
    std::string text;
    plat::gfx2d::Colour colour = kDefaultColour;
    bool blink = false;
    uint32_t pauseMs = 0;  // 0: no pause
    float x = 0.0f;        // left edge, screen units
};

class MessageTicker {
public:
    static constexpr int kSlotCount = 32;
    static constexpr int kFaceLength = 256;

    MessageTicker();
    ~MessageTicker();
    MessageTicker(const MessageTicker&) = delete;
    MessageTicker& operator=(const MessageTicker&) = delete;

    // Speed in characters a second; a null face is "Arial". Clears the ticker. True.
    bool init(int width, int height, float speed, const char* face, int top);
    bool shutdown();
    // Fits the font to the screen (80 digits fit its width); a negative speed keeps the
    // current one in characters a second. False when not initialised.
    bool fitFont(int width, int height, float speed);
    bool clear();
    // Queues a copy of the message at the right edge. A message past the 32 in the ticker is
    // dropped and the answer is still true; false when not initialised.
    bool add(const TickerMessage& message);
    // The band behind the text while any message is in the ticker.
    bool getBandRect(int rect[4]) const;
    // The rows the text is drawn in (those of the band), top to bottom exclusive.
    void textRows(int& top, int& bottom) const { top = _top, bottom = _top + _lineHeight + 4; }
    // Steps, draws and retires the messages for the time now (milliseconds).
    bool draw(plat::gfx2d::DC& dc, uint32_t nowMs);

    bool initialised() const { return _initialised; }
    bool active() const { return _active; }
    // Nothing shown and nothing waiting: a draw would change nothing on the screen.
    bool idle() const { return !_active && _pendingCount == 0; }
    bool paused() const { return _paused; }
    int usedCount() const { return _usedCount; }
    int lineHeight() const { return _lineHeight; }
    int charWidth() const { return _charWidth; }
    int bandWidth() const { return _bandWidth; }
    float speed() const { return _speed; }
    const plat::gfx2d::FontPtr& font() const { return _font; }
    // The messages in screen order: entered ones oldest first, then those waiting.
    int messageCount() const { return _scrollCount + _pendingCount; }
    const TickerMessage& message(int i) const {
        return _slots[i < _scrollCount ? _scrolling[i] : _pending[(_pendingHead + i - _scrollCount) % kSlotCount]];
    }

private:
    // Measures, steps and draws one message; true when it has left the screen.
    bool stepMessage(plat::gfx2d::DC& dc, TickerMessage& m, float step, int y, uint32_t& pauseFound, int& width);
    void freeSlot(int slot);

    bool _initialised = false;
    TickerMessage _slots[kSlotCount];
    int _slotCount = kSlotCount;
    bool _slotUsed[kSlotCount] = {};
    int _usedCount = 0;
    // Fixed rings of slot numbers: no allocation while flying.
    int _pending[kSlotCount] = {};
    int _pendingHead = 0, _pendingCount = 0;
    int _scrolling[kSlotCount] = {};
    int _scrollCount = 0;
    float _speed = 13.0f;
    uint32_t _lastDrawMs = 0;
    bool _blinkPhase = false;
    uint32_t _lastBlinkMs = 0;
    bool _active = false;
    int _bandWidth = 0;
    int _lineHeight = 0;
    int _charWidth = 0;
    int _top = 0;
    plat::gfx2d::FontPtr _font;
    char _fontFace[kFaceLength] = "Arial";
    bool _paused = false;
    uint32_t _pauseMs = 0, _pauseStartMs = 0;
};
