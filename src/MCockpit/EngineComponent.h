#pragma once
// The engine and fuel instruments of a controlled aircraft; the fuel level it keeps is what
// the motion, the stores and the sounds read.
class EngineComponent {
public:
    void setCapacity(float capacity) { _capacity = capacity; }
    void setFuel(float fuel) { _level = fuel; }
    float getCachedLevel() const { return _level; }
    float capacity() const { return _capacity; }

private:
    float _capacity = 0.0f;
    float _level = 0.0f;
};
