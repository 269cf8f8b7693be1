/*
 * Constructs event records that own copies of their texts, a null text becoming empty.
 */
#include "SimUnit/GameEventRecord.h"

GameEventRecord::GameEventRecord(int id, CEntity* subj, const char* nameText, const char* extraText)
    : name(nameText ? nameText : ""), extra(extraText ? extraText : ""), eventId(id), subject(subj) {}

GameEventRecord::~GameEventRecord() = default;
