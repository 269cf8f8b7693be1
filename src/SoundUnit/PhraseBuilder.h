#pragma once
// Turns a phrase template and its arguments into the particles to play, in order, and the text
// to show. The first word is capitalised; a particle whose key starts with "," joins the word
// before it without a blank. At most 20 particles; more are ignored.
#include <string>

#include "SoundUnit/PhraseDictionaries.h"

class PhraseArgs;

class PhraseBuilder {
public:
    static constexpr int kMaxParticles = 20;

    PhraseBuilder() = default;
    void clear();
    // A key absent from the dictionary adds an empty particle (its wave never plays).
    void addParticle(const std::string& key);
    // "%D2", "%F1", "%S3": the argument of that kind and 1-based number as a particle key
    // (integers in decimal, floats with two decimals). An argument number outside 1..12 or
    // another kind adds nothing.
    void addArgument(const std::string& placeholder, const PhraseArgs& args);
    void build(const std::string& templateKey, const PhraseArgs& args);

    const std::string& particle(int i) const;
    const std::string& particleText(int i) const;
    int count() const { return _count; }
    const std::string& text() const { return _text; }

private:
    std::string _text;
    PhraseParticle _particles[kMaxParticles];
    int _count = 0;
};
