/*
 * Builds the end message, leaving the time stamp to its base.
 */
#include "debrief/MissionEndMessage.h"

MissionEndMessage::MissionEndMessage() : MissionMessage(kType) {}
