#pragma once
// The operands of a rule condition: constants read from the rule tables and the keyword
// conditions that measure the evaluating entity. Reference counted: a comparison node releases
// its two values.
#include <cstdint>

class CEntity;

class RuleValue {
public:
    virtual ~RuleValue() = default;
    RuleValue(const RuleValue&) = delete;
    RuleValue& operator=(const RuleValue&) = delete;

    // Numeric equality: both valid and equal, this side rounded to a 32-bit float.
    virtual bool equals(RuleValue& other);
    // Copies the other's stored 32 bits.
    virtual void assign(const RuleValue& other) = 0;
    virtual void add(const RuleValue&) {}
    virtual void subtract(const RuleValue&) {}
    virtual void decrement() {}
    virtual void increment() {}
    virtual void assignRandom(RuleValue& limit) = 0;
    virtual bool isNumeric() const = 0;
    virtual float getValue() = 0;
    virtual void setOwner(CEntity* owner) { _owner = owner; }

    void addRef() { ++_refCount; }
    // Drops one reference; the last (or a value never add-referenced) destroys the object.
    void release();
    bool isValid() const { return _valid; }
    CEntity* owner() const { return _owner; }
    uint32_t storedBits() const { return _bits; }

protected:
    explicit RuleValue(uint32_t bits) : _bits(bits) {}
    int32_t storedInt() const { return int32_t(_bits); }
    float storedFloat() const;
    void storeInt(int32_t v) { _bits = uint32_t(v); }
    void storeFloat(float v);

    int _refCount = 0;
    CEntity* _owner = nullptr;
    bool _valid = true;

private:
    uint32_t _bits;
};

class RuleValueInt : public RuleValue {
public:
    explicit RuleValueInt(int32_t value = 0) : RuleValue(uint32_t(value)) {}
    void assign(const RuleValue& other) override;
    void add(const RuleValue& other) override;
    void subtract(const RuleValue& other) override;
    void decrement() override { storeInt(storedInt() - 1); }
    void increment() override { storeInt(storedInt() + 1); }
    // Uniform in [0, n), n = the limit truncated, at least 1.
    void assignRandom(RuleValue& limit) override;
    bool isNumeric() const override { return true; }
    float getValue() override { return float(storedInt()); }
};

class RuleValueBool : public RuleValue {
public:
    explicit RuleValueBool(int32_t value = 0) : RuleValue(value != 0 ? 1u : 0u) {}
    // Truth equality: an invalid side equals false.
    bool equals(RuleValue& other) override;
    void assign(const RuleValue& other) override;
    void assignRandom(RuleValue& limit) override;
    bool isNumeric() const override { return false; }
    float getValue() override { return float(storedInt()); }
};

class RuleValueFloat : public RuleValue {
public:
    explicit RuleValueFloat(float value = 0.0f);
    void assign(const RuleValue& other) override;
    void add(const RuleValue& other) override;
    void subtract(const RuleValue& other) override;
    void decrement() override { storeFloat(storedFloat() - 1.0f); }
    void increment() override { storeFloat(storedFloat() + 1.0f); }
    void assignRandom(RuleValue& limit) override;
    bool isNumeric() const override { return true; }
    float getValue() override { return storedFloat(); }
};
