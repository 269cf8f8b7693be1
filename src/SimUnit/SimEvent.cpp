/*
 * By default an event cannot be copied and repeats from its own due time.
 */
#include "SimUnit/SimEvent.h"

SimEvent::~SimEvent() = default;
SimEvent* SimEvent::clone() const { return nullptr; }
bool SimEvent::rescheduleFromNow() const { return false; }
