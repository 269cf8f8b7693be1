/*
 * Looks up a text by zero-based index; a miss returns a static empty string, so the reference
 * stays valid.
 */
#include "SoundUnit/PhraseArgs.h"

const std::string& PhraseArgs::text(int i) const {
    static const std::string none;
    return i >= 0 && i < textCount ? texts[i] : none;
}
