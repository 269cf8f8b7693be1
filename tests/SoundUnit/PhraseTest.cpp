// The phrase dictionaries and builder, and a built phrase streamed on a speech slot.
#include <gtest/gtest.h>

#include <filesystem>

#include "SoundTestUtil.h"
#include "SoundUnit/PhraseArgs.h"
#include "SoundUnit/PhraseBuilder.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechManager.h"
#include "platform/audio.h"
#include "platform/ini.h"

using namespace soundtest;

namespace {
// Loads a small set of words and templates into the global phrase tables, then checks what comes
// out of them. A template's items are looked up as words or filled from numbered arguments, and
// the builder collects from them a display text and a list of wave names. The last test hands such
// a phrase to the speech manager and measures the sound it makes. As the tables are shared by the
// whole process, they are cleared before and after each test.
class PhraseTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearPhraseDictionaries();
        // The comment line and the empty line are skipped. The seven rows left make six entries,
        // because the first two differ only in case and share a key.
        parsePhraseParticles(
            "; words\r\n"
            "\r\n"
            "austin  w_austin   austin\r\n"
            "AUSTIN  w_austin2  Austin\r\n"
            "1       w_one      one\r\n"
            "12      w_twelve   twelve\r\n"
            ",       w_pause    ,\r\n"
            "CLEARED w_cleared  cleared for take-off\r\n"
            "1.50    w_half     one and a half\r\n");
        // The first word is the key and the rest is kept as it stands, including the space that
        // ends the trailing template. That space later yields one more, empty particle.
        parsePhraseTemplates(
            "takeoff  %S1 %D1 , CLEARED\n"
            "second   %D2\n"
            "edges    %D0 %D13 %X1 %S2 1\n"
            "trailing CLEARED \n"
            "float    %F1\n");
    }
    void TearDown() override { clearPhraseDictionaries(); }
};
}  // namespace

TEST_F(PhraseTest, DictionariesUpperCaseKeysAndTheLaterLineWins) {
    ASSERT_NE(findPhraseParticle("AUSTIN"), nullptr);
    EXPECT_EQ(findPhraseParticle("AUSTIN")->wave, "w_austin2");
    EXPECT_EQ(findPhraseParticle("CLEARED")->text, "cleared for take-off");
    EXPECT_EQ(phraseParticleCount(), 6);
    EXPECT_EQ(getPhraseTemplate("TAKEOFF"), "%S1 %D1 , CLEARED");
    EXPECT_EQ(getPhraseTemplate("takeoff"), "");  // lookups do not change the case
    // Newest first; a short array is refused and left alone.
    std::string keys[5] = {"a", "b", "c", "d", "e"};
    // The count goes in as the room in the array. Three is too few for five templates, so neither
    // the count nor the keys may change.
    int count = 3;
    EXPECT_FALSE(getPhraseTemplates(keys, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(keys[0], "a");
    count = 5;
    EXPECT_TRUE(getPhraseTemplates(keys, count));
    EXPECT_EQ(count, 5);
    // The templates come out in the reverse of the order they were read: float was the last line
    // and takeoff the first.
    EXPECT_EQ(keys[0], "FLOAT");
    EXPECT_EQ(keys[4], "TAKEOFF");
}

TEST_F(PhraseTest, BuildsTextAndParticlesFromTemplates) {
    struct Case {
        const char* key;
        std::vector<int> integers;
        std::vector<std::string> texts;
        std::vector<float> reals;
        const char* text;
        std::vector<std::string> waves;
    } cases[] = {
        {"TAKEOFF", {1}, {"austin"}, {}, "Austin one, cleared for take-off", {"w_austin2", "w_one", "w_pause", "w_cleared"}},
        {"SECOND", {5, 12}, {}, {}, "Twelve", {"w_twelve"}},
        // %D0, %D13, an unknown kind and an absent text add nothing; a key then counts as first.
        {"EDGES", {1}, {"x"}, {}, "One", {"w_one"}},
        {"TRAILING", {}, {}, {}, "Cleared for take-off ", {"w_cleared", ""}},
        {"FLOAT", {}, {}, {1.5f}, "One and a half", {"w_half"}},
        {"MISSING", {1}, {}, {}, "", {}},
    };
    // One builder serves all cases, so build must drop the words of the phrase before it. The
    // missing key at the end shows this, as it leaves nothing behind.
    PhraseBuilder b;
    for (const Case& c : cases) {
        // Arguments are numbered from 1 within their own kind: with the integers 5 and 12, %D2
        // picks 12, finds the word twelve and gives the text Twelve.
        PhraseArgs a;
        for (int v : c.integers) a.addInteger(v);
        for (const std::string& t : c.texts) a.addText(t);
        for (float r : c.reals) a.addReal(r);
        b.build(c.key, a);
        EXPECT_EQ(b.text(), c.text) << c.key;
        // This has to stop the test on a mismatch, because the loop below uses the builder's count
        // to index the expected waves.
        ASSERT_EQ(b.count(), int(c.waves.size())) << c.key;
        for (int i = 0; i < b.count(); ++i) EXPECT_EQ(b.particle(i), c.waves[size_t(i)]) << c.key << " " << i;
    }
}

TEST_F(PhraseTest, TwentyParticlesAndTwelveArgumentsAtMost) {
    PhraseBuilder b;
    // The 21st word is dropped without disturbing the twenty before it, and reading past the end
    // gives an empty string.
    for (int i = 0; i < 21; ++i) b.addParticle("1");
    EXPECT_EQ(b.count(), 20);
    EXPECT_EQ(b.particle(20), "");
    b.clear();
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.text(), "");
    PhraseArgs a;
    for (int i = 0; i < 13; ++i) a.addText("t" + std::to_string(i));
    EXPECT_EQ(a.textCount, 12);
    // Here the index counts from 0, so the twelfth text is number 11 and t12 was never stored.
    EXPECT_EQ(a.text(11), "t11");
    EXPECT_EQ(a.text(12), "");
    a.clear();
    EXPECT_EQ(a.text(0), "");
}

TEST_F(PhraseTest, ABuiltPhraseStreamsItsWordsOnTheSlot) {
    plat::profile::set(plat::profile::Profile::Test);
    std::remove("Sounds.ibx");
    plat::ini::clearCache();
    TempFolder dir;
    std::filesystem::create_directories(dir.path("snd"));
    WaveSpec w;
    w.rate = 11025, w.bits = 8;
    // At 11025 Hz, 8-bit mono, 2205 bytes last 0.2 s. With seed 9 the bytes run from 10 to 106 and
    // never reach 128, the silent value of 8-bit sound, so the whole word can be heard.
    for (const char* n : {"w_austin2", "w_one", "w_pause", "w_cleared"}) dir.wave(std::string("snd/") + n + ".wav", w, pattern(2205, 9));
    writeFile(dir.path("snd/SoundProp.trx"), "");
    // The load adds this template to the tables and keeps the fixture's entries, which the phrase
    // built below still needs.
    writeFile(dir.path("snd/PhraseTemplates.trx"), "LATER %D1\n");
    SoundUnit su(100);
    ASSERT_TRUE(su.init(100, nullptr));
    SpeechManager sm(&su);
    ASSERT_TRUE(sm.load(dir.path("snd") + "/"));
    EXPECT_EQ(getPhraseTemplate("LATER"), "%D1");  // the load read the folder's tables
    sm.startMission();
    PhraseArgs a;
    a.addText("AUSTIN");
    a.addInteger(1);
    PhraseBuilder b;
    b.build("TAKEOFF", a);
    EXPECT_EQ(sm.playPhrase(b, "", 0), 0u);  // the answer is always 0
    // playPhrase returns no handle, so the stream has to be found through speech slot 0.
    Channel* slot = su.channel(sm.slotChannel(0));
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(sm.slotHandle(0), 0u);
    // Four words of 0.2 s follow one another: 0.8 s of sound in the mix, then the slot is done.
    plat::audio::Device::current()->advance(3000);
    EXPECT_FALSE(su.isPlaying(int(sm.slotHandle(0))));
    const std::vector<int16_t> mix = plat::audio::Device::current()->recorded();
    size_t heard = 0;
    // The mix is interleaved stereo. A pair counts once if either side is not zero, so dividing by
    // the 22050 pairs per second gives seconds: 0.8 s is 17640 pairs.
    for (size_t i = 0; i + 1 < mix.size(); i += 2) heard += mix[i] != 0 || mix[i + 1] != 0;
    EXPECT_NEAR(double(heard) / 22050.0, 0.8, 0.02);
}
