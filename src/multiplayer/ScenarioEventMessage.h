#pragma once
// The script entry message under the name the mission loader's code knew it by.
#include "multiplayer/ScriptEntryMessage.h"

using ScenarioEventMessage = ScriptEntryMessage;
