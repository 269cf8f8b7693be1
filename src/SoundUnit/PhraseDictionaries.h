#pragma once
// The two phrase dictionaries of the sound folder, filled once at load: particles (a word or
// short expression: the wave that says it and the text it shows) and templates (a sentence of
// particle keys and argument placeholders). Keys are stored upper-cased and compared exactly;
// each dictionary lists its keys newest first, a redefined key keeping its place.
#include <string>

struct PhraseParticle {
    std::string wave;
    std::string text;
};

// Read a file of lines ("key wave text" and "key template"); ";" lines and empty ones are
// skipped. A file that cannot be opened leaves its dictionary as it was (false).
bool readPhraseParticles(const std::string& path);
bool readPhraseTemplates(const std::string& path);
// The same from text already read (the fuzz target and the generator).
int parsePhraseParticles(const std::string& text);
int parsePhraseTemplates(const std::string& text);

// Null when the key is absent.
const PhraseParticle* findPhraseParticle(const std::string& upperKey);
// The template text of the key, empty when absent; the key is not upper-cased here.
std::string getPhraseTemplate(const std::string& key);
// False (nothing copied) when count is below the number of templates; otherwise every template
// key, newest first, and count set to their number.
bool getPhraseTemplates(std::string* out, int& count);
int phraseTemplateCount();
int phraseParticleCount();
// Empties both (tests).
void clearPhraseDictionaries();

std::string upperCopy(const std::string& s);
