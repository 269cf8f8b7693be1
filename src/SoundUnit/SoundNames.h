#pragma once
// The names of the sound properties file: categories and the group tables of each category,
// turned into the numbers of a SoundId. Names compare exactly; an unknown name gives 0.
#include <cstdint>
#include <string_view>

int soundCategoryNumber(std::string_view name);
int weaponSoundGroup(std::string_view name);
uint32_t objectSoundId(std::string_view name);
int damageSoundGroup(std::string_view name);
int warningSoundGroup(std::string_view name);
int bettySoundGroup(std::string_view name);
int backseatSoundGroup(std::string_view name);
int wingmanSoundGroup(std::string_view name);

uint32_t soundIdOfCategoryGroup(int category, std::string_view groupName);
// Reads one name (letters, digits, underscores) after blanks and tabs; the cursor ends after it.
std::string_view readSoundName(const char*& cursor);
int parseCategoryName(const char*& cursor);
// Reads the group name and the name after it (ignored).
uint32_t parseGroupName(int category, const char*& cursor);
