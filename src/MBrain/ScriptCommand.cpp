/*
 * Writes script commands as packed little-endian records and lets the two script timers move their
 * scripts on. A timer finds its entity's sensor by id and calls advance on the motion or trigger
 * table, which then begins the next entry.
 */
#include "MBrain/ScriptCommand.h"

#include <bit>
#include <cstring>
#include <utility>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/MotionScriptTimer.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerEventScriptTimer.h"

namespace {
template <class T>
void putBytes(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    // The record is little-endian whatever the machine.
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    // The integer 1 is appended as the bytes 1, 0, 0, 0.
    out.insert(out.end(), b, b + sizeof(T));
}

ScenarioSensor* sensorOf(const EntityId& id) {
    CEntity* e = id.isNull() ? nullptr : EntityRegistry::findById(id);
    return e ? e->scenarioSensor() : nullptr;
}
}  // namespace

void ScriptCommand::put(std::vector<uint8_t>& out, int32_t v) { putBytes(out, v); }
void ScriptCommand::put(std::vector<uint8_t>& out, float v) { putBytes(out, v); }
void ScriptCommand::put(std::vector<uint8_t>& out, double v) { putBytes(out, v); }

bool ScriptCommand::writeFields(std::FILE* file) const {
    if (!file) return false;
    std::vector<uint8_t> record;
    // The base fields take 4 + 8 + 4 = 16 bytes, and the derived class's fields follow; changing
    // the order or a type changes the record layout.
    put(record, int32_t(_entryNumber));
    put(record, _duration);
    put(record, int32_t(_nextEntry));
    appendFields(record);
    // Written as a single element, so a partial write returns 0 and reports failure.
    return std::fwrite(record.data(), record.size(), 1, file) == 1;
}

int MotionScriptTimer::execute() {
    if (ScenarioSensor* s = sensorOf(_owner)) s->motionScript().advance();
    return 0;
}

int TriggerEventScriptTimer::execute() {
    if (ScenarioSensor* s = sensorOf(_owner)) s->triggerScript().advance();
    return 0;
}
