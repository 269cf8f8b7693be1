/*
 * Does the comparison, arithmetic, random draws and reference counting of rule operands, which
 * share one 32-bit storage field. Int and bool operands read that field as an integer, float
 * operands as float bits. Assign, add and subtract take the other side's raw bits without
 * conversion, so both operands need the same representation; equals and the random limit go
 * through getValue and can mix types.
 */
#include "MBrain/RuleValue.h"

#include <bit>

#include "platform/crt.h"

bool RuleValue::equals(RuleValue& other) {
    // Both values are fetched before the flags are tested, so a getValue that changes validity
    // still counts.
    const float left = getValue();
    const float right = other.getValue();
    return _valid && other._valid && left == right;
}

void RuleValue::release() {
    if (_refCount > 0) --_refCount;
    if (_refCount == 0) delete this;
}

float RuleValue::storedFloat() const { return std::bit_cast<float>(_bits); }
void RuleValue::storeFloat(float v) { _bits = std::bit_cast<uint32_t>(v); }

void RuleValueInt::assign(const RuleValue& other) { storeInt(int32_t(other.storedBits())); }
void RuleValueInt::add(const RuleValue& other) { storeInt(storedInt() + int32_t(other.storedBits())); }
void RuleValueInt::subtract(const RuleValue& other) { storeInt(storedInt() - int32_t(other.storedBits())); }

void RuleValueInt::assignRandom(RuleValue& limit) {
    int32_t n = int32_t(limit.getValue());
    // Keeps the modulo away from zero: a limit of 5.9 gives n = 5, a limit of 0 gives n = 1.
    if (n < 1) n = 1;
    storeInt(plat::crt::rand() % n);
}

bool RuleValueBool::equals(RuleValue& other) {
    const int a = int(getValue());
    const int b = int(other.getValue());
    if (!_valid && !other.isValid()) return false;
    if (!_valid && b == 0) return true;
    return (a != 0) == (b != 0);
}

void RuleValueBool::assign(const RuleValue& other) { storeInt(int32_t(other.storedBits())); }
void RuleValueBool::assignRandom(RuleValue&) { storeInt(plat::crt::rand() % 2); }

RuleValueFloat::RuleValueFloat(float value) : RuleValue(std::bit_cast<uint32_t>(value)) {}

void RuleValueFloat::assign(const RuleValue& other) { storeFloat(std::bit_cast<float>(other.storedBits())); }
void RuleValueFloat::add(const RuleValue& other) { storeFloat(storedFloat() + std::bit_cast<float>(other.storedBits())); }
void RuleValueFloat::subtract(const RuleValue& other) {
    storeFloat(storedFloat() - std::bit_cast<float>(other.storedBits()));
}

void RuleValueFloat::assignRandom(RuleValue& limit) {
    // A draw of 32767 gives the limit itself, so the upper end is included here.
    storeFloat(float(plat::crt::rand()) / 32767.0f * limit.getValue());
}
