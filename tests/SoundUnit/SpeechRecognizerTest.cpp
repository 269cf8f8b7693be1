// Voice commands through the fake engine: the menus the mappings give, their grammars, a command
// heard word by word and performed, unrecognised utterances, push to talk; and, where built,
// PocketSphinx hearing words spoken by espeak-ng.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "SoundUnit/SpeechRecognizer.h"
#include "platform/dbg.h"
#include "platform/speech/speech.h"

namespace {
// Test bench for the tests on the fake engine. It installs recording sinks before it creates the
// recognizer, so spoken messages, performed actions and debug lines all land in vectors in the
// order they happened. A test feeds the fake engine and then calls poll(); what was heard shows up
// in the vectors after that.
struct VoiceFixture {
    VoiceFixture() {
        // The sinks are process-wide and capture this, so the fixture must stay at one address
        // while they are installed.
        plat::dbg::setSink([this](const char* text) { debug.push_back(text); });
        SpeechRecognizer::setMessageSink([this](const std::string& text) { shown.push_back(text); });
        SpeechRecognizer::setActionPerformer([this](int action) { performed.push_back(action); });
        auto e = std::make_unique<plat::speech::FakeEngine>();
        // The raw pointer has to be taken before the move, which leaves e empty.
        fake = e.get();
        recognizer = std::make_unique<SpeechRecognizer>(std::move(e));
    }
    ~VoiceFixture() {
        // The recognizer goes first, while the sinks it may still report to are in place. Clearing
        // them afterwards keeps later tests from writing into destroyed vectors. The mapping
        // source is cleared too because a test can install one that captures its own locals.
        recognizer.reset();
        plat::dbg::setSink({});
        SpeechRecognizer::setMessageSink({});
        SpeechRecognizer::setActionPerformer({});
        SpeechRecognizer::setMappingSource({});
    }
    // Builds a mapping of up to three words; "[None]" marks a position that is not used, so
    // mapping(108, "Wingman", "Attack") is a two-word command.
    static VoiceMapping mapping(int action, const char* a, const char* b = "[None]", const char* c = "[None]") {
        VoiceMapping m;
        m.action = action;
        m.words[0] = a, m.words[1] = b, m.words[2] = c;
        return m;
    }
    int count(const std::string& line) const {
        int n = 0;
        // Adds one for each exact match, so the line passed in must include its trailing newline.
        for (const std::string& d : debug) n += d == line;
        return n;
    }
    std::vector<std::string> debug, shown;
    std::vector<int> performed;
    // Owned by recognizer, so it dangles once the recognizer is reset.
    plat::speech::FakeEngine* fake = nullptr;
    std::unique_ptr<SpeechRecognizer> recognizer;
};
}  // namespace

TEST(VoiceCommands, MenusGrammarsAndACommandHeardWordByWord) {
    VoiceFixture f;
    ASSERT_TRUE(f.recognizer->activate(nullptr));
    EXPECT_TRUE(f.fake->paused());
    // Three commands share the first word and so become one root entry with a sub-menu. The last
    // two have "[None]" or nothing as their first word and leave no trace in any menu, which is
    // why Ghost is missing from the grammars below.
    f.recognizer->buildMenus({VoiceFixture::mapping(107, "Wingman"), VoiceFixture::mapping(108, "Wingman", "Attack"),
                              VoiceFixture::mapping(109, "Wingman", "Rejoin"),
                              VoiceFixture::mapping(110, "[None]", "Ghost"), VoiceFixture::mapping(111, "")});
    const std::string header = "[Grammar]\nLangID=1033\n[(Commands)]\n";
    EXPECT_EQ(f.recognizer->rootMenu().grammarText(), header + "1=Wingman\n");
    // Sub-menus are compiled before their parents.
    ASSERT_EQ(f.fake->loadedTexts().size(), 2u);
    EXPECT_EQ(f.fake->loadedTexts()[0], header + "1=Attack\n2=Rejoin\n");
    EXPECT_EQ(f.fake->loadedTexts()[1], header + "1=Wingman\n");

    f.recognizer->listen();
    EXPECT_FALSE(f.fake->paused());
    // The number picks a line of the listening grammar: 1 is Wingman at the root, and the same 1
    // means Attack once the sub-menu listens.
    f.fake->feed(1);
    f.recognizer->poll();
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0], "Speech command recognized: Wingman");
    // Action 107 is mapped to Wingman alone, yet it does not run: an entry that has a sub-menu
    // waits for the next word.
    EXPECT_TRUE(f.performed.empty());
    ASSERT_NE(f.recognizer->currentMenu(), &f.recognizer->rootMenu());
    EXPECT_EQ(f.recognizer->currentMenu()->grammarText(), header + "1=Attack\n2=Rejoin\n");
    f.fake->feed(1);
    f.recognizer->poll();
    // The last word gives two messages, first the full phrase at index 1, then the report that it
    // was performed.
    EXPECT_EQ(f.shown.back(), "Speech command performed");
    EXPECT_EQ(f.shown[1], "Speech command recognized: Wingman Attack");
    EXPECT_EQ(f.performed, std::vector<int>{108});
    // The debug output carries the same text as the message, with a newline added.
    EXPECT_EQ(f.count("Speech command recognized: Wingman Attack\n"), 1);
    // Back at the root, whose grammar alone listens.
    EXPECT_EQ(f.recognizer->currentMenu(), &f.recognizer->rootMenu());
    EXPECT_EQ(f.fake->grammars().active(), std::vector<int>{f.recognizer->rootMenu().grammar});
}

TEST(VoiceCommands, UnrecognisedUtterancesKeepTheMenuAndTheWords) {
    VoiceFixture f;
    ASSERT_TRUE(f.recognizer->activate(nullptr));
    f.recognizer->buildMenus({VoiceFixture::mapping(108, "Wingman", "Attack")});
    f.recognizer->listen();
    // The menu has a single word, so 7 names no line. It is reported just like an utterance
    // without a result, and "?say again?" stands in while no word has been heard yet.
    f.fake->feed(7);
    f.fake->feedNoResult();
    f.recognizer->poll();
    EXPECT_EQ(f.shown, (std::vector<std::string>{"Speech command unrecognized: ?say again?",
                                                 "Speech command unrecognized: ?say again?"}));
    f.fake->feed(1);
    // Both numbers wait for one poll(), which handles them in order. After Wingman, 2 is past the
    // end of the one-word sub-menu, and the message names the words kept so far.
    f.fake->feed(2);
    f.recognizer->poll();
    EXPECT_EQ(f.shown.back(), "Speech command unrecognized: Wingman");
    // One more word completes the command, which proves that the failed utterance neither returned
    // to the root nor dropped Wingman.
    f.fake->feed(1);
    f.recognizer->poll();
    EXPECT_EQ(f.performed, std::vector<int>{108});
}

TEST(VoiceCommands, PushToTalkAndWordsThatCannotBreakAGrammar) {
    VoiceFixture f;
    ASSERT_TRUE(f.recognizer->activate(nullptr));
    // Left as they are, these words would forge grammar syntax: the newline would start a second
    // entry, "2=Eject". Line breaks, brackets and equals signs are dropped, giving Go2Eject and
    // FireNow. Lines are numbered in sorted order, so FireNow is 1 although its mapping comes
    // second.
    f.recognizer->buildMenus({VoiceFixture::mapping(5, "Go\n2=Eject"), VoiceFixture::mapping(6, "[Fire]=Now")});
    EXPECT_EQ(f.recognizer->rootMenu().grammarText(), "[Grammar]\nLangID=1033\n[(Commands)]\n1=FireNow\n2=Go2Eject\n");
    // Nothing is heard until the player talks.
    f.fake->feed(1);
    f.recognizer->poll();
    EXPECT_TRUE(f.shown.empty());
    f.recognizer->listen();
    // A repeated listen() has no effect, so a held talk key logs one activation.
    f.recognizer->listen();
    EXPECT_EQ(f.count("SpeechMenuManager: Activated\n"), 1);
    f.recognizer->poll();
    // No new number was fed after listen(): this is the 1 fed while paused, which the fake engine
    // kept. It means FireNow, hence action 6.
    EXPECT_EQ(f.performed, std::vector<int>{6});
    f.recognizer->stopListening();
    f.recognizer->stopListening();
    EXPECT_EQ(f.count("SpeechMenuManager: Deactivated\n"), 1);
    EXPECT_TRUE(f.fake->paused());
    EXPECT_TRUE(f.fake->grammars().active().empty());
}

TEST(VoiceCommands, MappingsComeFromTheSourceUpTo256) {
    VoiceFixture f;
    ASSERT_TRUE(f.recognizer->activate(nullptr));
    int asked = 0;
    // The lambda refers to the local counter, and the fixture's destructor removes it before
    // another test could call it.
    SpeechRecognizer::setMappingSource([&](VoiceMapping* out, int capacity) {
        asked = capacity;
        // The temporary string lives to the end of the statement, by which time the mapping has
        // its own copy of the word.
        for (int i = 0; i < capacity; ++i) out[i] = VoiceFixture::mapping(i, ("W" + std::to_string(i)).c_str());
        return capacity + 40;  // a source that claims more than it may write
    });
    f.recognizer->buildMenus();
    EXPECT_EQ(asked, 256);
    // The source returns 296, but reading stops at the 256 it was offered. The words W0 to W255
    // all differ, so none merge and the entry count equals the mapping count.
    EXPECT_EQ(f.recognizer->rootMenu().entries.size(), 256u);
}

TEST(VoiceCommands, WithoutAnEngineNothingIsRecognised) {
    std::vector<std::string> debug;
    plat::dbg::setSink([&](const char* text) { debug.push_back(text); });
    SpeechRecognizer r(plat::speech::createStubEngine());
    EXPECT_FALSE(r.activate(nullptr));
    r.buildMenus({VoiceFixture::mapping(1, "Eject")});
    r.listen();
    r.poll();
    plat::dbg::setSink({});
    // One line for the whole sequence: after activate() fails, building menus, listening and
    // polling do nothing and log nothing further.
    EXPECT_EQ(debug, std::vector<std::string>{"Speech: No speech recognition engine is started\n"});
    EXPECT_FALSE(r.listening());
    // The code is printed in hexadecimal without a prefix; decimal would read 4660.
    EXPECT_EQ(plat::speech::errorText(0x1234), "Speech: Unknown error (1234)\n");
}

#ifdef VEXA_SPEECH_POCKETSPHINX
namespace {
// espeak-ng's 22050 Hz wave, resampled to the engine's 16 kHz.
std::string to16k(const std::string& in, const std::string& out) {
    std::ifstream f(in, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), {});
    // Samples begin 8 bytes after this tag, past the tag itself and the 4-byte chunk size. A file
    // that cannot be opened reads as empty, has no tag, and gives the empty path the test checks
    // for.
    const size_t data = b.find("data");
    if (data == std::string::npos) return {};
    const size_t n = (b.size() - data - 8) / 2;
    std::vector<int16_t> src(n);
    // The casts to uint8_t stop a low byte of 0x80 or more from sign-extending and overwriting the
    // high byte.
    for (size_t i = 0; i < n; ++i) src[i] = int16_t(uint8_t(b[data + 8 + 2 * i]) | uint8_t(b[data + 9 + 2 * i]) << 8);
    const size_t m = n * 16000 / 22050;
    std::string pcm;
    for (size_t i = 0; i < m; ++i) {
        // Linear interpolation: output sample 1 falls at source position 1.378, so it takes about
        // 62% of source sample 1 and 38% of sample 2.
        const double x = double(i) * 22050.0 / 16000.0;
        const size_t k = size_t(x);
        const double t = x - double(k);
        // The last source sample has no right neighbour and is used alone.
        const double v = k + 1 < n ? src[k] * (1 - t) + src[k + 1] * t : src[k];
        const int16_t s = int16_t(std::lround(v));
        pcm += char(s & 0xFF);
        pcm += char((s >> 8) & 0xFF);
    }
    // Little-endian fields. The braced list keeps zero bytes, which a C string would cut off:
    // u32(16) must write 16, 0, 0, 0.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::ofstream o(out, std::ios::binary);
    // 36 counts the header bytes after the size field: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header. The byte rate of 32000 is 16000 samples of 2 bytes.
    o << "RIFF" << u32(uint32_t(36 + pcm.size())) << "WAVEfmt " << u32(16) << u16(1) << u16(1) << u32(16000)
      << u32(32000) << u16(2) << u16(16) << "data" << u32(uint32_t(pcm.size())) << pcm;
    return out;
}
}  // namespace

TEST(VoiceCommands, PocketSphinxHearsWingmanAttack) {
    const std::string wingman = to16k(VEXA_SPOKEN_DIR "/wingman.wav", "wingman16.wav");
    const std::string attack = to16k(VEXA_SPOKEN_DIR "/attack.wav", "attack16.wav");
    ASSERT_FALSE(wingman.empty());
    ASSERT_FALSE(attack.empty());
    std::vector<std::string> shown;
    std::vector<int> performed;
    SpeechRecognizer::setMessageSink([&](const std::string& text) { shown.push_back(text); });
    SpeechRecognizer::setActionPerformer([&](int action) { performed.push_back(action); });
    {
        // The inner scope destroys the recognizer before the sinks that capture the local vectors
        // are removed.
        SpeechRecognizer r(plat::speech::createPocketSphinxEngine({wingman, attack}));
        ASSERT_TRUE(r.activate(nullptr));
        r.buildMenus({VoiceFixture::mapping(107, "Wingman"), VoiceFixture::mapping(108, "Wingman", "Attack"),
                      VoiceFixture::mapping(109, "Wingman", "Rejoin")});
        r.listen();
        // A single poll() must take in both recordings, the second one heard against the Wingman
        // sub-menu.
        r.poll();
    }
    SpeechRecognizer::setMessageSink({});
    SpeechRecognizer::setActionPerformer({});
    EXPECT_EQ(performed, std::vector<int>{108});
    // Looks for the phrase anywhere in the list, so other messages from real recognition do not
    // fail the test; the whole list is printed if it is absent.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Speech command recognized: Wingman Attack"), shown.end())
        << ::testing::PrintToString(shown);
}
#endif
