// The sound generator: recipes, the sample data it is run on, and its files read back by the
// program's wave reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "Recipe.h"
#include "SoundUnit/SpeechManager.h"
#include "SoundUnit/WaveReader.h"
#include "platform/fs.h"

namespace {
std::string dataFile(const char* name) {
    std::string text;
    EXPECT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/sound/" + name, text)) << name;
    return text;
}
}  // namespace

TEST(Sndgen, RecipesParseAndBadLinesNameTheirLine) {
    std::vector<sndgen::Effect> fx;
    std::string error;
    ASSERT_TRUE(sndgen::parseEffects("; c\n\nA tone 440 0.5\r\nB speak Fuel low; now\nC engine 90 2 0.5\n", fx, error)) << error;
    ASSERT_EQ(fx.size(), 3u);
    EXPECT_EQ(fx[1].text, "Fuel low now");
    EXPECT_EQ(fx[2].numbers, (std::vector<float>{90, 2, 0.5f}));
    struct Bad {
        const char* line;
        const char* says;
    } bad[] = {
        {"x/y/z tone 440 1", "name"},    {"A hum 1 2", "unknown kind"},  {"A tone 440", "count"},
        {"A tone 440 x", "range"},       {"A tone 440 60", "length"},    {"A speak ...", "nothing"},
        {"..\\A tone 440 1", "name"},
    };
    for (const Bad& b : bad) {
        fx.clear();
        EXPECT_FALSE(sndgen::parseEffects(std::string("ok tone 1 1\n") + b.line, fx, error)) << b.line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

TEST(Sndgen, EngineLoopsJoinWithoutAStep) {
    sndgen::Effect e{"EngineHigh", "engine", {90, 2.0f, 0.6f}, ""};
    const std::vector<int16_t> s = sndgen::synthesize(e);
    ASSERT_EQ(s.size(), 44100u);
    // Across the loop's seam the wave moves no more than it does between neighbours inside.
    int inside = 0;
    for (size_t i = 1; i < s.size(); ++i) inside = std::max(inside, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), inside);
    EXPECT_GT(inside, 0);
    const std::vector<int16_t> again = sndgen::synthesize(e);
    EXPECT_EQ(again, s);  // the same recipe gives the same file
}

TEST(Sndgen, WordsBecomeEightBitAndReadBack) {
    const std::vector<int16_t> silence(2000, 0);
    const std::vector<uint8_t> w = sndgen::toWordFormat(silence);
    ASSERT_EQ(w.size(), 1000u);
    EXPECT_EQ(w[0], 0x80);
    const std::vector<int16_t> tones = sndgen::toneWord("cleared", sndgen::kEffectRate);
    EXPECT_GT(tones.size(), size_t(sndgen::kEffectRate / 10));
    const std::vector<uint8_t> word = sndgen::toWordFormat(tones);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vexa_sndgen_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path8 = (dir / "w.wav").string(), path16 = (dir / "e.wav").string();
    ASSERT_TRUE(plat::fs::writeFileAtomic(path8, sndgen::waveFile8(word, sndgen::kWordRate)));
    ASSERT_TRUE(plat::fs::writeFileAtomic(path16, sndgen::waveFile16(tones, sndgen::kEffectRate)));
    WaveReader r;
    ASSERT_EQ(r.open(path8), WaveReader::kOk);
    ASSERT_EQ(r.startDataRead(), WaveReader::kOk);
    EXPECT_EQ(r.format().rate, 11025u);
    EXPECT_EQ(r.format().bits, 8);
    EXPECT_EQ(r.dataSize(), word.size());
    r.close();
    std::vector<int16_t> back;
    int rate = 0;
    ASSERT_TRUE(sndgen::readWave16(path16, back, rate));
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(back, tones);
    std::filesystem::remove_all(dir);
}

TEST(Sndgen, TrimmedSpeechKeepsTenMillisecondsRoundTheVoice) {
    std::vector<int16_t> s(22050, 0);
    for (size_t i = 5000; i < 6000; ++i) s[i] = int16_t(i % 2 ? 8000 : -8000);
    const std::vector<int16_t> t = sndgen::trimSpeech(s, 22050);
    EXPECT_EQ(t.size(), 1000u + 2 * 220u);
    EXPECT_EQ(t[0], 0);
    EXPECT_NE(t[220], 0);
}

// The sample data the build runs the generator on: every wave the voice events name is made,
// every word of the phrase table is spoken, and the wingman's folder holds some of them.
TEST(Sndgen, SampleDataCoversEveryWaveTheSoundsName) {
    std::vector<sndgen::Effect> fx;
    std::string error;
    ASSERT_TRUE(sndgen::parseEffects(dataFile("effects.txt"), fx, error)) << error;
    const std::vector<sndgen::Utterance> said = sndgen::utterances(fx, dataFile("PhraseParticalsData.trx"));
    std::set<std::string> made;
    for (const sndgen::Effect& e : fx) made.insert(e.name);
    int wingman = 0, tower = 0;
    for (const sndgen::Utterance& u : said) {
        made.insert(u.name);
        wingman += u.name.rfind("Stitched/Wingman_1/p1_", 0) == 0 ? 1 : 0;
        tower += u.name.rfind("Stitched/Tower_Nellis/tn_", 0) == 0 ? 1 : 0;
        EXPECT_FALSE(u.text.empty()) << u.name;
        EXPECT_EQ(u.text.find_first_of(";\t"), std::string::npos) << u.name;
    }
    EXPECT_GT(wingman, 0);
    EXPECT_EQ(tower, 3);
    EXPECT_TRUE(made.count("n12"));
    EXPECT_TRUE(made.count("takeoff"));
    std::unordered_map<uint32_t, SoundProperties> props;
    parseSoundProperties(dataFile("SoundProp.trx"), props, "SoundProp.trx");
    ASSERT_GT(props.size(), 30u);
    for (const auto& [id, p] : props) EXPECT_TRUE(made.count(p.wave)) << p.wave;
    // An entity's engine slot starts as its object type's id (category 16, group = the type):
    // the helicopters, aircraft, vehicles and controlled aircraft of the missions are heard.
    for (uint32_t type : {2u, 3u, 5u, 6u, 28u}) EXPECT_TRUE(props.count(16u << 24 | type << 12)) << type;
}

TEST(Sndgen, MenuSoundsCoverTheFrontEndAndThemesRunPastTheirLoopStart) {
    std::string text;
    ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/ui/menu-sounds.txt", text));
    std::vector<sndgen::Effect> fx;
    std::string error;
    ASSERT_TRUE(sndgen::parseEffects(text, fx, error)) << error;
    std::unordered_map<std::string, size_t> samples;
    for (const sndgen::Effect& e : fx) samples[e.name] = sndgen::synthesize(e).size();
    for (const char* name : {"ButtonIn", "ButtonOut", "Sfx/1", "Sfx/2", "Sfx/3", "Sfx/4", "Sfx/5", "Sfx/6", "Sfx/7", "Sfx/8"})
        EXPECT_GT(samples[name], 0u) << name;
    // A theme loops back to its time value, so it must be longer than that.
    EXPECT_GT(samples["Gen"], size_t(19.759 * sndgen::kEffectRate));
    EXPECT_GT(samples["GC"], size_t(9.577 * sndgen::kEffectRate));
    // One folder may lead a name; nothing that climbs out or starts at the root.
    for (const char* bad : {"../x tone 440 0.1", "/x tone 440 0.1", "a/b/c tone 440 0.1", "Sfx/ tone 440 0.1"}) {
        std::vector<sndgen::Effect> none;
        EXPECT_FALSE(sndgen::parseEffects(bad, none, error)) << bad;
    }
}
