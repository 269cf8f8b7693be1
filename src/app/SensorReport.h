#pragma once
// What each aircraft's sensors hold, one line an aircraft: an AI's search radar with its best
// target, the player's radar mode, contacts, threats and fuel. The program prints it 20 s into a
// flight beside the brain report.
#include <string>
#include <vector>

class CEntity;

std::vector<std::string> sensorReport(const std::vector<CEntity*>& entities);
