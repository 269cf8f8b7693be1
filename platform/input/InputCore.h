/*
 * Declares the in-memory devices that sit between a source of input and its readers. The source
 * calls key, axis, button and pov, which update a state snapshot and queue an event when something
 * changed; the reader calls acquire first, then takes the snapshot through readState or the queue
 * through readEvents. The Backend interface hands these devices out by plain pointer.
 */
#pragma once
// Inside the input layer: the devices every backend feeds, and the backend interface.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace plat::input::detail {

uint32_t nextSequence();

class CoreKeyboard : public Keyboard {
public:
    int32_t acquire() override;
    int32_t unacquire() override;
    int32_t readState(uint8_t state[256]) override;
    int32_t readEvents(Event* out, int capacity, int& count) override;
    void key(int scan, bool down);
    void loseFocus();

private:
    uint8_t _state[256] = {};
    std::deque<Event> _events;
    // loseFocus sets _lost and acquire clears it; _overflow lasts until readEvents reports it or
    // acquire clears it.
    bool _acquired = false, _lost = false, _overflow = false;
};

class CoreJoystick : public Joystick {
public:
    CoreJoystick(std::string name, std::vector<uint32_t> axes, int buttons, int povs, ff::Device* ff);
    int32_t acquire() override;
    int32_t unacquire() override;
    int32_t poll() override;
    int32_t readState(JoyState& state) override;
    int32_t readEvents(Event* out, int capacity, int& count) override;
    int32_t getRange(uint32_t offset, Range& range) override;
    int32_t setDeadZone(uint32_t offset, int32_t deadZone) override;
    Capabilities capabilities() const override;
    std::string productName() const override { return _name; }
    ff::Device* forceFeedback() override { return _ff; }

    void axis(uint32_t offset, int32_t raw);
    void button(int b, bool down);
    void pov(int index, uint32_t value);
    void setFailReads(bool f) { _failReads = f; }
    void setForceFeedback(ff::Device* d) { _ff = d; }

private:
    int32_t position(int slot) const;
    void push(uint32_t offset, uint32_t data);
    std::string _name;
    bool _hasAxis[8] = {};
    // Positions before the dead zone, which position() applies on each read, so a changed zone
    // takes effect without new input.
    int32_t _raw[8];
    int32_t _deadZone[8] = {};
    int _buttons, _povs;
    uint8_t _button[kButtonCount] = {};
    uint32_t _pov[4] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};
    // Not owned: null means no force feedback, and a device set here must outlive its use through
    // forceFeedback().
    ff::Device* _ff;
    std::deque<Event> _events;
    bool _acquired = false, _overflow = false, _failReads = false;
};

class Backend {
public:
    virtual ~Backend();
    virtual const char* name() const = 0;
    virtual Keyboard* keyboard() = 0;
    virtual int joystickCount() = 0;
    virtual Joystick* joystick(int index) = 0;
};

Backend& backend();
Backend* existingBackend();
std::unique_ptr<Backend> makeSdlBackend();

}  // namespace plat::input::detail
