/*
 * Expands a phrase template into a list of particles and one display string. build splits the
 * template into tokens; those starting with '%' are replaced by an argument, which then goes
 * through the same dictionary lookup as a plain word.
 */
#include "SoundUnit/PhraseBuilder.h"

#include <cctype>

#include "SoundUnit/PhraseArgs.h"
#include "SoundUnit/TextTokenizer.h"
#include "platform/crt.h"

void PhraseBuilder::clear() {
    _text.clear();
    _count = 0;
}

void PhraseBuilder::addParticle(const std::string& key) {
    if (_count >= kMaxParticles) return;
    const PhraseParticle* found = findPhraseParticle(upperCopy(key));
    PhraseParticle& p = _particles[_count];
    // A copy, so capitalising the text below leaves the dictionary entry untouched.
    p = found ? *found : PhraseParticle();
    // The position counts, not the text: an unknown first key still uses up the capitalised place,
    // and the next word gets a blank before it.
    if (_count > 0 && (key.empty() || key[0] != ','))
        _text += ' ';
    else if (!p.text.empty())
        p.text[0] = char(std::toupper(static_cast<unsigned char>(p.text[0])));
    _text += p.text;
    ++_count;
}

void PhraseBuilder::addArgument(const std::string& placeholder, const PhraseArgs& args) {
    size_t at = !placeholder.empty() && placeholder[0] == '%' ? 1 : 0;
    if (at >= placeholder.size()) return;
    const char kind = placeholder[at++];
    int n = 0;
    bool digits = false;
    // The bound on n ends the loop after at most four significant digits, so a long number cannot
    // overflow. "%D2" gives n = 2 and so integers[1].
    while (at < placeholder.size() && std::isdigit(static_cast<unsigned char>(placeholder[at])) && n < 1000) {
        n = n * 10 + (placeholder[at++] - '0');
        digits = true;
    }
    // Arguments count from 1: "%D0" and numbers past the twelve name none.
    if (!digits || n < 1 || n > PhraseArgs::kMax) return;
    const int i = n - 1;
    switch (kind) {
    case 'D':
        if (i < args.integerCount) addParticle(plat::crt::format("%d", args.integers[i]));
        break;
    case 'F':
        // 1.5 becomes the key "1.50", so the dictionary must hold it in that form to be found.
        if (i < args.realCount) addParticle(plat::crt::format("%.2f", double(args.reals[i])));
        break;
    case 'S':
        if (i < args.textCount) addParticle(args.texts[i]);
        break;
    default:
        break;
    }
}

void PhraseBuilder::build(const std::string& templateKey, const PhraseArgs& args) {
    clear();
    TextTokenizer t(getPhraseTemplate(templateKey));
    while (!t.atEnd()) {
        const std::string token = t.next();
        if (!token.empty() && token[0] == '%')
            addArgument(token, args);
        else
            addParticle(token);
    }
}

const std::string& PhraseBuilder::particle(int i) const {
    static const std::string none;
    // Checked against _count because clear() leaves old entries in the array.
    return i >= 0 && i < _count ? _particles[i].wave : none;
}

const std::string& PhraseBuilder::particleText(int i) const {
    static const std::string none;
    return i >= 0 && i < _count ? _particles[i].text : none;
}
