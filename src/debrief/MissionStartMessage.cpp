/*
 * Builds the start message, leaving the time stamp to its base.
 */
#include "debrief/MissionStartMessage.h"

MissionStartMessage::MissionStartMessage() : MissionMessage(kType) {}
