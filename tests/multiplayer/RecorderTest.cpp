// The recording tracks and their file, the mission recorder, the playback clock and the inverse
// records: written through the real writers and read back through the real readers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/MWeapon.h"
#include "SimUnit/RealTimeClock.h"
#include "app/ShellFacades.h"
#include "app/SimSession.h"
#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/KinematicState.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/WeaponStation.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "app/ChatEditLine.h"
#include "camera/CameraManager.h"
#include "radio/MissionSoundsManager.h"
#include "kernel/EntityDescriptor.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/WeaponMessages.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/CameraVisualMessages.h"
#include "multiplayer/InverseRecord.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/PlaybackClock.h"
#include "multiplayer/PlayerAircraftMessage.h"
#include "multiplayer/RecorderMarkerMessage.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/TextMessages.h"
#include "platform/fs.h"
#include "platform/le.h"
#include "platform/time.h"
#include "support/KillWhileWriting.h"

namespace {
namespace fs = std::filesystem;

std::string scratch(const std::string& name) { return (fs::current_path() / name).string(); }

std::string readAll(const std::string& path) {
    std::string s;
    plat::fs::readFile(path, s);
    return s;
}

void writeAll(const std::string& path, const std::string& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
}

constexpr int kTag = LightMessage::kKind;

// What was applied, in order: the id and the message's bytes.
struct Applied {
    int id;
    std::vector<uint8_t> bytes;
    uint32_t field(int bit, int width) const {
        uint32_t v = 0;
        for (int k = 0; k < width; ++k)
            if ((bytes[size_t((bit + k) / 8)] >> ((bit + k) % 8)) & 1) v |= 1u << k;
        return v;
    }
    uint32_t entity() const { return field(12, 32); }
};
std::vector<Applied>& applied() {
    static std::vector<Applied> list;
    return list;
}
// Real time each applied record takes (ms): a long drain.
uint32_t& applyCostMs() {
    static uint32_t ms = 0;
    return ms;
}
int watch(NetMessage& m) {
    if (applyCostMs()) plat::time::advanceVirtualMs(applyCostMs());
    BitPackBuffer b;
    m.write(b);
    applied().push_back({m.messageId(), std::vector<uint8_t>(b.data(), b.data() + b.byteLength())});
    // Markers still act: they steer the playback.
    return m.messageId() == RecordTrack::kMarkerId ? m.apply() : 1;
}
// The tags applied: the entity track's (below 100) or the camera track's.
std::vector<uint32_t> appliedEntities(bool camera = false) {
    std::vector<uint32_t> out;
    for (const Applied& a : applied())
        if (a.id == kTag && (a.entity() >= 100) == camera) out.push_back(a.entity());
    return out;
}

// An entity-only message (29) naming k: which record was delivered shows in the entity.
NetEntityEventMessage tagged(uint32_t k) { return NetEntityEventMessage(29, 17, EntityId::unpack(k)); }

// The same for the recorder's playback, through the inverses: a light message has none, so
// played backward it is applied as recorded.
LightMessage lit(uint32_t k) {
    BitPackBuffer w;
    w.writeInt5(0).writeBool(0).writeInt6(uint32_t(kTag));
    w.writeInt(k, 32).writeInt(0, 32).writeInt(0, 1).writeInt(0, 1);
    BitPackBuffer r;
    r.loadBytes(w.data(), w.byteLength());
    r.rewind();
    LightMessage m;
    m.read(r);
    return m;
}

// An aircraft the inverses and the replay start can reach: registered, with status, network
// control, looks and a cockpit.
class Crewed : public CEntity {
public:
    explicit Crewed(int sequence) {
        _descriptor = new EntityDescriptor(this, EntityId(28, sequence));
        _status = new MStatus(this, MStatus::ALIVE);
        _netControl = new EntityNetControl(this);
        _cockpit = new MCockpit(this);
        EntityRegistry::add(_descriptor->id, this);
    }
    ~Crewed() override {
        EntityRegistry::remove(_descriptor->id, this);
        if (playerEntity == this) playerEntity = nullptr;
        if (playerCockpit == _cockpit) playerCockpit = nullptr;
        deleteComponents();
    }
    uint32_t packed() const { return _descriptor->id.packed(); }
    Sms& sms() { return *_cockpit->getSms(); }
    void setMotion(MMotion* motion) { _motion = motion; }
};

StationRecord missiles(int quantity) {
    StationRecord r;
    r.objectType = 24;
    r.subType = 570;
    r.quantity = quantity;
    r.weaponName = "AIM9M";
    r.weight = 100.0f;
    return r;
}
}  // namespace

// Outside the anonymous namespace: the tests derive from it.
struct Harness : ::testing::Test {
    Harness() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        recorder = handler->missionRecorder();
        InverseRecordMap::setApplier(&watch);
        applied().clear();
        applyCostMs() = 0;
    }
    ~Harness() override {
        InverseRecordMap::setApplier(nullptr);
        delete session;
        plat::time::useVirtualClock(false);
    }
    // The simulation clock moved to t seconds of its time.
    void clockTo(double t) {
        const double now = theSimulationClock->getTime();
        if (t > now) plat::time::advanceVirtualMs(uint32_t(std::llround((t - now) * 1000.0)));
        theSimulationClock->tick();
    }
    void startClock() {
        handler->createClock();
        handler->run();
        theSimulationClock->tick();
    }
    // A recording with tagged records every 5 s from 5 to 100 and camera records at 0, 40 and
    // 80, stopped at 100.
    std::string recordFixture(const std::string& name) {
        const std::string path = scratch(name);
        startClock();
        recorder->setRecordNextMission(true);
        EXPECT_TRUE(recorder->startRecording(path));
        recorder->writeMarker(0);
        for (int k = 1; k <= 20; ++k) {
            clockTo(5.0 * k);
            recorder->missionTrack().writeMessage(lit(uint32_t(k)), 5.0 * k);
            if (k % 8 == 0 || k == 1) recorder->directorTrack().writeMessage(lit(uint32_t(100 + k)), 5.0 * k);
        }
        EXPECT_TRUE(recorder->stop());
        handler->stop();
        return path;
    }
    // Opens the recording, starts its mission and plays it on a playback clock.
    void openAndPlay(const std::string& path) {
        std::string mission;
        ASSERT_TRUE(recorder->openRecording(path, mission));
        startClock();
        ASSERT_NE(dynamic_cast<PlaybackClock*>(theSimulationClock), nullptr);
        recorder->onMissionStart();
        ASSERT_TRUE(recorder->play());
    }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    MissionRecorder* recorder = nullptr;
};

// A track over a file of the given records (time, tag), 0 tags a start marker and -1 an end marker.
struct TrackFile {
    explicit TrackFile(const std::string& name, std::vector<std::pair<double, int>> records) : path(scratch(name)) {
        RecordTrack writer;
        writer.startRecording(path);
        for (auto [t, tag] : records) {
            if (tag == 0)
                writer.writeMessage(RecorderMarkerMessage(0), t);
            else if (tag == -1)
                writer.writeMessage(RecorderMarkerMessage(1), t);
            else
                writer.writeMessage(tagged(uint32_t(tag)), t);
        }
        writer.file().close();
    }
    std::string path;
};

std::vector<uint32_t> drain(RecordTrack& track, double now) {
    std::vector<uint32_t> out;
    while (NetMessage* m = track.readDue(now)) {
        if (m->messageId() == 29 || m->messageId() == kTag) out.push_back(static_cast<NetEntityEventMessage*>(m)->entityId());
        if (m->messageId() == RecordTrack::kMarkerId) out.push_back(1000 + uint32_t(static_cast<RecorderMarkerMessage*>(m)->markerKind()));
    }
    return out;
}


TEST_F(Harness, ARecordFramesTheMessageWithItsLengthAtBothEnds) {
    const std::string path = scratch("frame.rec");
    RecordTrack track;
    track.startRecording(path);
    ResourceMessage twenty;
    twenty.set("abcdefghijk", 7);
    BitPackBuffer b;
    twenty.write(b);
    ASSERT_EQ(b.byteLength(), 20);
    track.writeMessage(twenty, 1.5);
    EXPECT_EQ(track.file().bytesWritten(), 30);
    // Suspended, closed or playing: nothing more is written.
    track.suspend();
    track.writeMessage(twenty, 2.0);
    track.resume();
    track.file().close();
    const std::string bytes = readAll(path);
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(uint8_t(bytes[0]), 28);
    EXPECT_EQ(plat::le::getF64(reinterpret_cast<const unsigned char*>(bytes.data()) + 1), 1.5);
    EXPECT_EQ(bytes.substr(9, 20), std::string(reinterpret_cast<const char*>(b.data()), 20));
    EXPECT_EQ(uint8_t(bytes[29]), 28);
    track.writeMessage(twenty, 3.0);
    track.startPlayback(path);
    track.writeMessage(twenty, 3.0);
    NetMessage* back = track.readDue(1.5);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(static_cast<ResourceMessage*>(back)->text(), "abcdefghijk");
    EXPECT_EQ(track.readDue(100.0), nullptr);
    EXPECT_TRUE(track.suspended());
    EXPECT_EQ(readAll(path).size(), 30u);
}

TEST_F(Harness, TextsTooLongForARecordAreCutToItsLimit) {
    struct Case {
        int id;
        size_t kept;
    };
    const std::string path = scratch("texts.rec");
    const std::string longText(122, 'x');
    RecordTrack track;
    track.startRecording(path);
    ResourceMessage resource;
    resource.set(longText, 3);
    LoadoutStationMessage station;
    station.set(2, longText, 4, 5);
    SkippedEntityMessage skipped;
    skipped.set(longText);
    for (const NetMessage* m : {static_cast<const NetMessage*>(&resource), static_cast<const NetMessage*>(&station),
                                static_cast<const NetMessage*>(&skipped)})
        track.writeMessage(*m, 1.0);
    track.startPlayback(path);
    for (Case c : {Case{42, 110}, Case{43, 108}, Case{46, 114}}) {
        NetMessage* m = track.readDue(1.0);
        ASSERT_NE(m, nullptr) << c.id;
        ASSERT_EQ(m->messageId(), c.id);
        const char* text = c.id == 42 ? static_cast<ResourceMessage*>(m)->text()
                           : c.id == 43 ? static_cast<LoadoutStationMessage*>(m)->text()
                                        : static_cast<SkippedEntityMessage*>(m)->text();
        EXPECT_EQ(std::string(text), longText.substr(0, c.kept)) << c.id;
        // The field after the text survives the cut.
        if (c.id == 42) {
            EXPECT_EQ(static_cast<ResourceMessage*>(m)->value(), 3);
        }
    }
    // Starting the playback closed the recording with its end marker.
    NetMessage* end = track.readDue(100.0);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->messageId(), RecordTrack::kMarkerId);
}

TEST_F(Harness, TracksDeliverDueRecordsBothWaysAndNeverTwiceOnATurn) {
    TrackFile f("turn.rec", {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    RecordTrack track;
    track.startPlayback(f.path);
    // A record whose time equals now is due.
    EXPECT_EQ(drain(track, 2.0), (std::vector<uint32_t>{1, 2}));
    // Record 3 is read and pending, not due; turning back skips it.
    EXPECT_EQ(track.pendingLength(), 14);
    track.setDirection(RecordTrack::Backward);
    EXPECT_EQ(drain(track, 2.0), (std::vector<uint32_t>{2}));
    EXPECT_EQ(drain(track, 0.5), (std::vector<uint32_t>{1}));
    // The file's start: suspended, and able to turn.
    EXPECT_TRUE(track.suspended());
    track.resume();
    track.setDirection(RecordTrack::Forward);
    EXPECT_EQ(drain(track, 4.0), (std::vector<uint32_t>{1, 2, 3, 4}));
    // No end marker: suspended at the end of the data, nothing more delivered.
    EXPECT_TRUE(track.suspended());
    track.resume();
    EXPECT_EQ(drain(track, 100.0), std::vector<uint32_t>{});
    EXPECT_EQ(track.file().mode(), RecordFile::Reading);
}

TEST_F(Harness, MarkersStopTheTrackOnTheMissionsSideEveryTime) {
    TrackFile f("markers.rec", {{0, 0}, {1, 1}, {2, 2}, {3, -1}});
    RecordTrack track;
    track.startPlayback(f.path);
    track.applyUntilMarker();
    EXPECT_EQ(drain(track, 10.0), (std::vector<uint32_t>{1, 2, 1001}));
    track.onMarker(1);
    const int64_t before = track.file().tell();
    EXPECT_TRUE(track.suspended());
    EXPECT_EQ(before, 3 * 16);
    for (int i = 0; i < 2; ++i) {
        track.resume();
        EXPECT_EQ(drain(track, 10.0), (std::vector<uint32_t>{1001}));
        track.onMarker(1);
        EXPECT_EQ(track.file().tell(), before);
        EXPECT_EQ(track.direction(), RecordTrack::Forward);
    }
    // Backward into the start marker: stops just after it.
    track.resume();
    track.setDirection(RecordTrack::Backward);
    EXPECT_EQ(drain(track, 0.0), (std::vector<uint32_t>{2, 1, 1000}));
    track.onMarker(0);
    EXPECT_TRUE(track.suspended());
    EXPECT_EQ(track.file().tell(), 16);
    EXPECT_EQ(track.direction(), RecordTrack::Backward);
}

TEST_F(Harness, MalformedRecordsSuspendTheTrackAfterTheGoodOnes) {
    struct Case {
        const char* what;
        size_t at;
        int value;
    };
    TrackFile f("good.rec", {{1, 1}, {2, 2}, {3, 3}});
    const std::string good = readAll(f.path);
    // Each record is 16 bytes; the second one's lengths are broken.
    for (Case c : {Case{"L 8", 16, 8}, Case{"L 128", 16, 128}, Case{"L 0", 16, 0}, Case{"unequal L", 31, 13}}) {
        std::string bad = good;
        bad[c.at] = char(c.value);
        const std::string path = scratch("bad.rec");
        writeAll(path, bad);
        RecordTrack track;
        track.startPlayback(path);
        EXPECT_EQ(drain(track, 10.0), (std::vector<uint32_t>{1})) << c.what;
        EXPECT_TRUE(track.suspended()) << c.what;
        EXPECT_EQ(track.file().mode(), RecordFile::Closed) << c.what;
        // Backward over the broken record fails the same way.
        RecordTrack back;
        back.startPlayback(path);
        back.file().seek(int64_t(bad.size()));
        back.setDirection(RecordTrack::Backward);
        const std::vector<uint32_t> seen = drain(back, 0.0);
        EXPECT_LE(seen.size(), 1u) << c.what;
    }
    // A truncated last record: the first two play.
    const std::string path = scratch("cut.rec");
    writeAll(path, good.substr(0, good.size() - 3));
    RecordTrack track;
    track.startPlayback(path);
    EXPECT_EQ(drain(track, 10.0), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(track.suspended());
}

namespace {
struct ManualTime : RealTimeClock {
    double t = 0.0;
    double get() const override { return t; }
};
}  // namespace

TEST(PlaybackClockTime, TurnsAboutContinuouslyAndJumpsInItsDirection) {
    ManualTime real;
    PlaybackClock clock(&real);
    clock.start();
    auto at = [&](double t) {
        real.t = t;
        clock.tick();
        return clock.getTime();
    };
    EXPECT_DOUBLE_EQ(at(10.0), 10.0);
    EXPECT_DOUBLE_EQ(at(15.0), 15.0);
    clock.startReverse();
    EXPECT_TRUE(clock.isReversed());
    EXPECT_DOUBLE_EQ(at(18.0), 12.0);
    clock.stopReverse();
    EXPECT_DOUBLE_EQ(at(19.0), 13.0);
    // The time conversion inverts the reported time both ways.
    EXPECT_DOUBLE_EQ(clock.mapTime(13.0), 19.0);
    // Twice the speed: continuous at the change, then twice as fast.
    clock.increaseScale(1.0);
    EXPECT_DOUBLE_EQ(at(19.0), 13.0);
    EXPECT_DOUBLE_EQ(at(20.0), 15.0);
    clock.resetScale();
    EXPECT_DOUBLE_EQ(at(20.0), 15.0);
    // A jump goes in the clock's direction: reversed at 30, to 20.
    EXPECT_DOUBLE_EQ(at(35.0), 30.0);
    clock.startReverse();
    clock.advanceTo(20.0);
    EXPECT_DOUBLE_EQ(clock.getTime(), 20.0);
    EXPECT_DOUBLE_EQ(at(36.0), 19.0);
    // Stopped time stands still.
    clock.pause();
    EXPECT_DOUBLE_EQ(at(40.0), 19.0);
    clock.resume();
    EXPECT_DOUBLE_EQ(at(41.0), 18.0);
    clock.stop();
    EXPECT_FALSE(clock.isReversed());
    EXPECT_EQ(clock.reverseOffset(), 0.0);
}

TEST(PlaybackClockTime, AFreezeStandsTheClockAndKeepsAPauseAskedMeanwhile) {
    ManualTime real;
    PlaybackClock clock(&real);
    clock.start();
    auto at = [&](double t) {
        real.t = t;
        clock.tick();
        return clock.getTime();
    };
    EXPECT_DOUBLE_EQ(at(10.0), 10.0);
    clock.freeze();
    EXPECT_TRUE(clock.isFrozen());
    EXPECT_TRUE(clock.isRunning());
    EXPECT_DOUBLE_EQ(at(14.0), 10.0);
    clock.unfreeze();
    EXPECT_DOUBLE_EQ(at(15.0), 11.0);
    // A pause while frozen holds after the freeze; the resume runs on from the frozen time.
    clock.freeze();
    real.t = 20.0;
    clock.pause();
    clock.unfreeze();
    EXPECT_EQ(clock.state(), SimulationClock::Paused);
    EXPECT_DOUBLE_EQ(at(30.0), 11.0);
    clock.resume();
    EXPECT_DOUBLE_EQ(at(32.0), 13.0);
    // Only a running clock freezes.
    clock.pause();
    clock.freeze();
    EXPECT_FALSE(clock.isFrozen());
}

TEST_F(Harness, AStoppedRecordingHasItsLengthVersionAndSections) {
    const std::string path = scratch("length.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    clockTo(100.0);
    recorder->directorTrack().writeMessage(tagged(7), 100.0);
    clockTo(312.5);
    // Until the header is in, the recording is only the working file.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + "~"));
    ASSERT_TRUE(recorder->stop());
    EXPECT_FALSE(fs::exists(path + "~"));
    const std::string bytes = readAll(path);
    ASSERT_GE(bytes.size(), 40u);
    RecordingHeader h;
    h.read(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_DOUBLE_EQ(h.length, 312.5);
    EXPECT_EQ(h.version, 5u);
    // The camera track runs from its offset to the end: start marker, one record, end marker.
    EXPECT_EQ(bytes.size() - h.cameraOffset, 3u * 16u);
    EXPECT_EQ(h.userMissionOffset, h.indexOffset + 6);
    EXPECT_EQ(h.cameraOffset, h.userMissionOffset);
    EXPECT_EQ(recorder->state(), MissionRecorder::Idle);
    // Not asked to record: nothing starts.
    EXPECT_FALSE(recorder->startRecording(path));
}

TEST_F(Harness, ClearingMidRecordingCompletesTheFileAndAsksForNothing) {
    const std::string path = scratch("cleared.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    clockTo(20.0);
    ASSERT_TRUE(recorder->clear());
    EXPECT_EQ(recorder->state(), MissionRecorder::Idle);
    EXPECT_FALSE(fs::exists(path + "~"));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(recorder->recordNextMission());
    EXPECT_FALSE(recorder->startRecording(path));
}

TEST_F(Harness, OnlyASoundRecordingOpensAndTakesOverTheGameSettings) {
    const std::string path = recordFixture("fixture.rec");
    const std::string good = readAll(path);
    RecordingHeader h;
    h.read(reinterpret_cast<const uint8_t*>(good.data()));
    auto withHeader = [&](auto change) {
        RecordingHeader c = h;
        change(c);
        std::string s = good;
        c.write(reinterpret_cast<uint8_t*>(s.data()));
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const uint32_t size = uint32_t(good.size());
    std::string badTrack = good;
    badTrack[40] = char(127);  // the mission name's string record
    std::string badCount = good;
    for (int i = 0; i < 4; ++i) badCount[h.indexOffset + 1 + size_t(i)] = char(i == 3 ? 0x7f : 0xff);
    const Case cases[] = {
        {"version 4", withHeader([](RecordingHeader& c) { c.version = 4; })},
        {"camera beyond the size", withHeader([&](RecordingHeader& c) { c.cameraOffset = size + 1; })},
        {"index after the camera", withHeader([&](RecordingHeader& c) { c.indexOffset = c.cameraOffset + 1; })},
        {"index inside the header", withHeader([](RecordingHeader& c) { c.indexOffset = 8; })},
        {"count 0x7fffffff", badCount},
        {"user mission -1", withHeader([](RecordingHeader& c) { c.userMission = 1; }).substr(0, h.userMissionOffset) + std::string(4, '\xff') +
                                good.substr(h.userMissionOffset)},
        {"entity track unreadable", badTrack},
        {"shorter than a header", good.substr(0, 20)},
    };
    for (const Case& c : cases) {
        const std::string bad = scratch("bad.rec");
        writeAll(bad, c.bytes);
        theMultiplayerGameManager->setGameSettings(1, 2, 3, 4);
        theMultiplayerGameManager->setAllOutWar(true);
        std::string mission = "unchanged";
        EXPECT_FALSE(recorder->openRecording(bad, mission)) << c.what;
        EXPECT_EQ(recorder->state(), MissionRecorder::Idle) << c.what;
        EXPECT_EQ(mission, "unchanged") << c.what;
        uint32_t settings[4];
        theMultiplayerGameManager->getGameSettings(settings);
        EXPECT_EQ(settings[0], 1u) << c.what;
        EXPECT_EQ(settings[3], 4u) << c.what;
        EXPECT_TRUE(theMultiplayerGameManager->allOutWar()) << c.what;
    }
    std::string mission;
    ASSERT_TRUE(recorder->openRecording(path, mission));
    EXPECT_EQ(recorder->state(), MissionRecorder::Playing);
    uint32_t settings[4];
    theMultiplayerGameManager->getGameSettings(settings);
    EXPECT_EQ(settings[3], 11u);
    EXPECT_FALSE(theMultiplayerGameManager->allOutWar());
    EXPECT_DOUBLE_EQ(recorder->length(), 100.0);
}

TEST_F(Harness, AnEmbeddedUserMissionIsExtractedAsTheOpenReadIt) {
    const std::string good = readAll(recordFixture("user.rec"));
    RecordingHeader h;
    h.read(reinterpret_cast<const uint8_t*>(good.data()));
    const std::string mission = "[Mission]\r\nName=Mine\r\n";
    std::string length;
    plat::le::put32(length, uint32_t(mission.size()));
    h.userMission = 1;
    h.cameraOffset += uint32_t(length.size() + mission.size());
    std::string bytes = good.substr(0, h.userMissionOffset) + length + mission + good.substr(h.userMissionOffset);
    h.write(reinterpret_cast<uint8_t*>(bytes.data()));
    const std::string path = scratch("user2.rec");
    writeAll(path, bytes);
    const std::string target = theMissionLoader->missionsDirectory() + ScenarioManager::kReceivedMissionFile;
    plat::fs::makeDirs(theMissionLoader->missionsDirectory());
    std::string name;
    ASSERT_TRUE(recorder->openRecording(path, name));
    EXPECT_EQ(name, ScenarioManager::kUserMission);
    EXPECT_EQ(readAll(target), mission);
    recorder->stop();
    // A length running into the camera track: refused, nothing extracted.
    plat::fs::deleteFile(target);
    length.clear();
    plat::le::put32(length, uint32_t(mission.size() + 5));
    bytes.replace(h.userMissionOffset, 4, length);
    writeAll(path, bytes);
    EXPECT_FALSE(recorder->openRecording(path, name));
    EXPECT_FALSE(plat::fs::exists(target));
}

TEST_F(Harness, PlaybackRunsForwardAndBackwardToItsMarkersAtTheClocksPace) {
    const std::string path = recordFixture("play.rec");
    openAndPlay(path);
    clockTo(22.0);
    recorder->drainPlayback(theSimulationClock->getTime());
    EXPECT_EQ(appliedEntities(), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(appliedEntities(true), (std::vector<uint32_t>{101}));
    applied().clear();
    ASSERT_TRUE(recorder->playReverse());
    clockTo(30.0);  // 8 s of real time back: 14
    recorder->drainPlayback(theSimulationClock->getTime());
    EXPECT_EQ(appliedEntities(), (std::vector<uint32_t>{4, 3}));
    applied().clear();
    // Back to the start marker: the recorder pauses itself.
    clockTo(60.0);
    recorder->drainPlayback(theSimulationClock->getTime());
    EXPECT_EQ(appliedEntities(), (std::vector<uint32_t>{2, 1}));
    EXPECT_TRUE(recorder->paused());
    EXPECT_TRUE(recorder->missionTrack().suspended());
    applied().clear();
    ASSERT_TRUE(recorder->play());
    EXPECT_FALSE(recorder->paused());
    EXPECT_FALSE(recorder->missionTrack().suspended());
}

TEST_F(Harness, AReplayHandsTheMissionToItsRecordsAndItsEndGivesItBack) {
    const std::string path = recordFixture("start.rec");
    // The player's aircraft has fired a missile of the two it was loaded with.
    Crewed jet(9);
    jet.cockpit()->loadStation(missiles(2), 0);
    StationRecord fired = missiles(1);
    jet.sms().addStore(fired, 0);
    jet.netControl()->setLocalPlayer(4);
    playerEntity = &jet;
    // The program's message lines, or the test's own for as long as it runs.
    struct OwnLines {
        std::unique_ptr<MessageLines> lines;
        OwnLines() {
            if (!theMessageLines) lines.reset(theMessageLines = new MessageLines);
        }
        ~OwnLines() {
            if (lines) theMessageLines = nullptr;
        }
    } ownLines;
    theMessageLines->reset();
    theMessageLines->addLine("before the replay");
    MissionSoundsManager::instance().setActive(true);
    openAndPlay(path);
    ASSERT_NE(jet.sms().storesList().station(0), nullptr);
    EXPECT_EQ(jet.sms().storesList().station(0)->count(), 2);
    EXPECT_EQ(jet.netControl()->localPlayer(), -1);
    EXPECT_EQ(jet.status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
    EXPECT_FALSE(theCollisionManager->isReady());
    EXPECT_FALSE(MissionSoundsManager::instance().isActive());
    EXPECT_FALSE(handler->inputEnabled());
    EXPECT_FALSE(handler->playerHasControl());
    EXPECT_FALSE(theMessageLines->enabled());
    for (int i = 0; i < MessageLines::kLineCount; ++i) EXPECT_EQ(theMessageLines->line(i), "") << i;
    theMessageLines->addWrappedText("said during the replay", 40);
    EXPECT_EQ(theMessageLines->line(MessageLines::kLineCount - 1), "");
    // The replay's end puts the live services back.
    ASSERT_TRUE(recorder->stop());
    EXPECT_TRUE(theCollisionManager->isReady());
    EXPECT_TRUE(MissionSoundsManager::instance().isActive());
    EXPECT_TRUE(theCameraManager->isRunning());
    EXPECT_TRUE(handler->inputEnabled());
    EXPECT_TRUE(handler->playerHasControl());
    EXPECT_TRUE(theMessageLines->enabled());
}

TEST_F(Harness, AReplayedAircraftKeepsToItsRecordedTrackBetweenRecordsBothWays) {
    // Flying east at 200 m/s, a state record every half second from 5 to 15 s.
    Crewed jet(11);
    jet.setMotion(new MMotion(&jet, 3));
    const std::string path = scratch("track.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    for (int k = 10; k <= 30; ++k) {
        const double t = 0.5 * k;
        clockTo(t);
        EntityStateMessage state;
        state.setEntityId(jet.packed());
        state.setState(float(200.0 * t), 1000.0f, 3000.0f, 0.0f, 0.0f, 0.0f, t);
        recorder->missionTrack().writeMessage(state, t);
    }
    ASSERT_TRUE(recorder->stop());
    handler->stop();
    InverseRecordMap::setApplier(nullptr);
    openAndPlay(path);
    auto eastAt = [&](double t) {
        clockTo(t);
        recorder->drainPlayback(theSimulationClock->getTime());
        if (!jet.motion()->kinematicState()) return -1.0f;
        return jet.motion()->kinematicState()->location(theSimulationClock->getTime()).x;
    };
    // Between records, not on one: each is placed, then flies on (within the 22-bit position's
    // grain).
    EXPECT_NEAR(eastAt(9.25), 200.0 * 9.25, 3.0);
    EXPECT_NEAR(eastAt(12.8), 200.0 * 12.8, 3.0);
    ASSERT_TRUE(recorder->playReverse());
    // 2 s of real time back from 12.8.
    const double back = theSimulationClock->getTime();
    plat::time::advanceVirtualMs(1900);
    theSimulationClock->tick();
    recorder->drainPlayback(theSimulationClock->getTime());
    const double t = theSimulationClock->getTime();
    EXPECT_NEAR(t, back - 1.9, 1e-6);
    EXPECT_NEAR(jet.motion()->kinematicState()->location(t).x, 200.0 * t, 3.0);
}

TEST_F(Harness, AReplayedAircraftIsWhereItsRecordsWereAtTheirOwnTimes) {
    // East at 250 m/s, a record every half second, each taken just below a step of the message's
    // time field (6 ms steps, cut toward zero): the field says 5.8 ms earlier than the record,
    // which would put the aircraft 1.4 m ahead of where the record has it. Each position sits
    // half a step above a code of the 22-bit field, so the replay's pose is known exactly: code
    // 131 k at record k.
    Crewed jet(17);
    jet.setMotion(new MMotion(&jet, 3));
    const std::string path = scratch("stamps.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    constexpr double kStep = 0.9536748, kPerSecond = 167.77216;
    auto recordTime = [&](int k) { return (std::floor(0.5 * k * kPerSecond) + 0.97) / kPerSecond; };
    for (int k = 10; k <= 40; ++k) {
        const double t = recordTime(k);
        clockTo(t);
        EntityStateMessage state;
        state.setEntityId(jet.packed());
        state.setState(float((131.0 * k + 0.5) * kStep), 1000.0f, 3000.0f, 0.0f, 0.0f, 0.0f, t);
        recorder->missionTrack().writeMessage(state, t);
    }
    ASSERT_TRUE(recorder->stop());
    handler->stop();
    InverseRecordMap::setApplier(nullptr);
    openAndPlay(path);
    for (int k : {16, 25, 32}) {
        // A millisecond past the record, so that it is due whatever the clock's last digit.
        ASSERT_TRUE(recorder->seek(recordTime(k) + 0.001, false));
        const double past = theSimulationClock->getTime() - recordTime(k);
        EXPECT_NEAR(jet.motion()->getLocation(SimTime(theSimulationClock->getTime())).position.x,
                    131.0 * k * kStep + 131.0 * kStep / 0.5 * past, 0.1) << k;
    }
}

TEST_F(Harness, AReplayedAircraftAnswersItsRecordedFlightValues) {
    // A right turn at 200 m/s on a 4000 m circle (10 m/s² toward its centre, banked to match),
    // a state record every half second from 5 to 15 s; the engine setting recorded before the
    // first of them.
    constexpr double kSpeed = 200.0, kRadius = 4000.0, kGravity = 9.80665;
    const double accel = kSpeed * kSpeed / kRadius, bank = std::atan(accel / kGravity);
    Crewed jet(12);
    jet.setMotion(new MMotion(&jet, 3));
    const std::string path = scratch("turn.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    clockTo(4.0);
    GameEventRecord throttle(26, &jet);
    throttle.value = 69;
    EngineSettingMessage setting;
    setting.fillFromEvent(throttle);
    recorder->missionTrack().writeMessage(setting, 4.0);
    for (int k = 10; k <= 30; ++k) {
        const double t = 0.5 * k, angle = kSpeed / kRadius * t;
        clockTo(t);
        EntityStateMessage state;
        state.setEntityId(jet.packed());
        // Clockwise from north: the heading (from north toward east) is the angle plus 90°.
        double heading = angle + M_PI / 2;
        if (heading > M_PI) heading -= 2 * M_PI;
        state.setState(float(kRadius * std::sin(angle)), float(kRadius * std::cos(angle)), 3000.0f, float(heading), 0.0f,
                       float(bank), t);
        recorder->missionTrack().writeMessage(state, t);
    }
    ASSERT_TRUE(recorder->stop());
    handler->stop();
    InverseRecordMap::setApplier(nullptr);
    openAndPlay(path);
    struct Values {
        float speed, throttle, load;
    };
    auto valuesAt = [&](double t) {
        clockTo(t);
        recorder->drainPlayback(theSimulationClock->getTime());
        const SimTime now(theSimulationClock->getTime());
        MMotion& m = *jet.motion();
        return Values{m.getParameter(5, now), m.getParameter(17, now), m.getParameter(0, now)};
    };
    const float load = float(std::sqrt(1.0 + (accel / kGravity) * (accel / kGravity)));
    for (double t : {8.2, 12.7}) {
        const Values v = valuesAt(t);
        EXPECT_NEAR(v.speed, kSpeed, 2.0) << t;
        EXPECT_EQ(v.throttle, 69.0f) << t;
        EXPECT_NEAR(v.load, load, 0.1) << t;
    }
    // Backward the same turn carries the same load.
    ASSERT_TRUE(recorder->playReverse());
    plat::time::advanceVirtualMs(2000);
    theSimulationClock->tick();
    recorder->drainPlayback(theSimulationClock->getTime());
    const SimTime now(theSimulationClock->getTime());
    EXPECT_NEAR(jet.motion()->getParameter(5, now), kSpeed, 2.0);
    EXPECT_NEAR(jet.motion()->getParameter(0, now), load, 0.1);
}

TEST_F(Harness, SeekJumpsThenPlaysTheLastStretchInOneDrain) {
    const std::string path = recordFixture("seek.rec");
    openAndPlay(path);
    clockTo(10.0);
    recorder->drainPlayback(theSimulationClock->getTime());
    applied().clear();
    ASSERT_TRUE(recorder->seek(100.0, true));
    EXPECT_NEAR(theSimulationClock->getTime(), 85.0, 1e-9);
    // Every record up to 85 s, each once, none after it.
    EXPECT_EQ(appliedEntities(), (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    applied().clear();
    // Back to 40: the reverse jump stops 15 s short of the target and plays the rest backward.
    ASSERT_TRUE(recorder->seek(40.0, false));
    EXPECT_NEAR(theSimulationClock->getTime(), 40.0, 1e-9);
    EXPECT_FALSE(recorder->reverse());
    std::vector<uint32_t> back = appliedEntities();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front(), 17u);
    EXPECT_EQ(back.back(), 8u);
    applied().clear();
    // The real time the drains take is not the replay's, and the world steps at the new time
    // before the seek returns: a scheduled event due between runs there.
    struct Due : SimEvent {
        double* ranAt;
        explicit Due(double* at) : ranAt(at) {}
        int execute() override { return int(*ranAt = theSimulationClock->getTime()); }
        std::string describe() const override { return "due"; }
    };
    double ranAt = -1.0;
    handler->scheduleEvent(new Due(&ranAt), 65.0, 0.0);
    applyCostMs() = 500;
    ASSERT_TRUE(recorder->seek(80.0, false));
    applyCostMs() = 0;
    EXPECT_NEAR(theSimulationClock->getTime(), 80.0, 1e-9);
    EXPECT_FALSE(theSimulationClock->isFrozen());
    EXPECT_NEAR(ranAt, 65.0, 1e-9);
    plat::time::advanceVirtualMs(1000);
    theSimulationClock->tick();
    EXPECT_NEAR(theSimulationClock->getTime(), 81.0, 1e-9);
    applied().clear();
    // A seek to 1 s is one to 2 s.
    ASSERT_TRUE(recorder->seek(1.0, false));
    EXPECT_NEAR(theSimulationClock->getTime(), 2.0, 1e-9);
    // Refused while the camera records.
    ASSERT_TRUE(recorder->startCameraRecording());
    EXPECT_FALSE(recorder->startCameraRecording());
    EXPECT_FALSE(recorder->seek(50.0, false));
}

TEST_F(Harness, SeeksPutEveryAircraftWhereItWasThenWhicheverWayAndHowOften) {
    // One jet flies east at 200 m/s with a state record every half second to the end; another
    // flies north at 100 m/s until 20 s, then stands, its last records at 20.5 and 21 s: a seek
    // that jumps over its last records must still find it where it stopped.
    Crewed east(13), north(14);
    east.setMotion(new MMotion(&east, 3));
    north.setMotion(new MMotion(&north, 3));
    const std::string path = scratch("seekposes.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    auto state = [](const Crewed& jet, double t, float x, float y) {
        EntityStateMessage s;
        s.setEntityId(jet.packed());
        s.setState(x, y, 3000.0f, 0.0f, 0.0f, 0.0f, t);
        return s;
    };
    auto northAt = [](double t) { return float(100.0 * std::min(t, 20.0)); };
    for (int k = 4; k <= 120; ++k) {
        const double t = 0.5 * k;
        clockTo(t);
        recorder->missionTrack().writeMessage(state(east, t, float(200.0 * t), 0.0f), t);
        if (t <= 21.0) recorder->missionTrack().writeMessage(state(north, t, 0.0f, northAt(t)), t);
    }
    ASSERT_TRUE(recorder->stop());
    handler->stop();
    InverseRecordMap::setApplier(nullptr);
    openAndPlay(path);
    struct Poses {
        Vec3 east, north;
    };
    auto posesNow = [&] {
        const SimTime now(theSimulationClock->getTime());
        return Poses{east.motion()->getLocation(now).position, north.motion()->getLocation(now).position};
    };
    // The frame steps before the drain: what it asked at this time does not hide what the
    // records due now put down (a paused replay shows this time on).
    clockTo(3.0);
    posesNow();
    recorder->drainPlayback(theSimulationClock->getTime());
    EXPECT_NEAR(posesNow().east.x, 600.0, 3.0);
    EXPECT_NEAR(posesNow().north.y, 300.0, 3.0);
    struct Step {
        double to;
        bool paused;
        const char* what;
    } steps[] = {
        {40.0, false, "forward from the first seconds"},
        {55.0, false, "forward after another seek"},
        {30.0, false, "back, jumping"},
        {10.0, false, "back to before the stop"},
        {45.0, true, "forward while paused"},
        {25.0, true, "back while paused"},
        {50.0, false, "forward again, playing"},
    };
    std::vector<Poses> first;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            ASSERT_TRUE(recorder->seek(2.0, false));
            if (recorder->paused()) recorder->play();
        }
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.what) + (pass ? ", the second time" : ""));
            if (s.paused && !recorder->paused()) {
                ASSERT_TRUE(recorder->pause());
            } else if (!s.paused && recorder->paused()) {
                ASSERT_TRUE(recorder->play());
            }
            ASSERT_TRUE(recorder->seek(s.to, false));
            EXPECT_EQ(recorder->paused(), s.paused);
            const double now = theSimulationClock->getTime();
            ASSERT_NEAR(now, s.to, 1e-6);
            const Poses p = posesNow();
            // Within the 22-bit position's grain.
            EXPECT_NEAR(p.east.x, 200.0 * now, 3.0);
            EXPECT_NEAR(p.north.y, northAt(now), 3.0);
            EXPECT_NEAR(p.north.x, 0.0, 3.0);
            if (pass == 0) {
                first.push_back(p);
            } else {
                // The same steps give the same poses, to the bit.
                const Poses& q = first[size_t(&s - steps)];
                EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
            }
        }
    }
}

TEST_F(Harness, AWreckStandsWhereItsKillFoundItHoweverTheReplayGetsThere) {
    // One jet flies east at 200 m/s, a state record every half second, and is killed at 20.3 s
    // by the player's missile, with no record after its last at 20 s; the player flies north to
    // the end. As on the machine that recorded it, the wreck stands where the kill found it:
    // 200 m/s x 20.3 s east. The replay's start fills the player's stations again, and the
    // missile keeps the number the kill names it by.
    Crewed victim(15), other(16);
    victim.setMotion(new MMotion(&victim, 3));
    other.setMotion(new MMotion(&other, 3));
    other.cockpit()->loadStation(missiles(2), 0);
    other.cockpit()->loadStation(missiles(2), 1);
    playerEntity = &other;
    CEntity* missile = other.sms().storesList().station(0)->getWeaponEntity();
    ASSERT_NE(missile, nullptr);
    const uint32_t missileId = missile->descriptor()->id.packed();
    const std::string path = scratch("wreck.rec");
    startClock();
    recorder->setRecordNextMission(true);
    ASSERT_TRUE(recorder->startRecording(path));
    recorder->writeMarker(0);
    auto state = [](const Crewed& jet, double t, float x, float y) {
        EntityStateMessage s;
        s.setEntityId(jet.packed());
        s.setState(x, y, 3000.0f, 0.0f, 0.0f, 0.0f, t);
        return s;
    };
    constexpr double kKill = 20.3;
    for (int k = 4; k <= 120; ++k) {
        const double t = 0.5 * k;
        clockTo(t);
        if (t <= 20.0) recorder->missionTrack().writeMessage(state(victim, t, float(200.0 * t), 0.0f), t);
        recorder->missionTrack().writeMessage(state(other, t, 0.0f, float(100.0 * t)), t);
        if (t == 20.0) {
            clockTo(kKill);
            recorder->missionTrack().writeMessage(DamageMessage(victim.packed(), 1.0f, MStatus::KILLED, missileId), kKill);
        }
    }
    ASSERT_TRUE(recorder->stop());
    handler->stop();
    InverseRecordMap::setApplier(nullptr);
    // A station something took from is filled again.
    other.sms().storesList().station(1)->consume();
    openAndPlay(path);
    ASSERT_NE(EntityRegistry::findByPackedId(missileId), nullptr);
    EXPECT_EQ(other.sms().storesList().station(1)->count(), 2);
    clockTo(3.0);
    recorder->drainPlayback(theSimulationClock->getTime());
    const struct Step {
        double to;
        bool killed;
        const char* what;
    } steps[] = {
        {30.0, true, "forward, the kill in the stretch played at the end"},
        {10.0, false, "back before the kill"},
        {50.0, true, "forward, the kill inside the jump"},
        {25.0, true, "back, still after the kill"},
        {15.0, false, "back before the kill again"},
        {21.0, true, "forward just past the kill"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(recorder->seek(s.to, false));
        const double now = theSimulationClock->getTime();
        ASSERT_NEAR(now, s.to, 1e-6);
        const Vec3 at = victim.motion()->getLocation(SimTime(now)).position;
        EXPECT_EQ(victim.status()->lifeStatus() == MStatus::KILLED, s.killed);
        // Within the 22-bit position's grain.
        EXPECT_NEAR(at.x, 200.0 * (s.killed ? kKill : now), 3.0);
        EXPECT_NEAR(at.y, 0.0, 3.0);
        EXPECT_NEAR(other.motion()->getLocation(SimTime(now)).position.y, 100.0 * now, 3.0);
        // Standing: a second later it is where it was.
        if (s.killed) {
            EXPECT_NEAR(victim.motion()->getLocation(SimTime(now + 1.0)).position.x, at.x, 0.01);
        }
    }
}

TEST_F(Harness, SaveAsSplicesTheReRecordedCameraSegment) {
    const std::string path = recordFixture("camera.rec");
    const std::string original = readAll(path);
    openAndPlay(path);
    // Saving under its own name writes nothing.
    const auto stamp = fs::last_write_time(path);
    EXPECT_TRUE(recorder->saveAs(path, false));
    EXPECT_EQ(fs::last_write_time(path), stamp);
    clockTo(42.0);
    recorder->drainPlayback(theSimulationClock->getTime());
    ASSERT_TRUE(recorder->startCameraRecording());
    clockTo(50.0);
    recorder->directorTrack().writeMessage(tagged(555), 50.0);
    clockTo(60.0);
    ASSERT_TRUE(recorder->stopCameraRecording());
    EXPECT_FALSE(recorder->stopCameraRecording());
    const std::string copy = scratch("camera2.rec");
    writeAll(copy, "old");
    EXPECT_FALSE(recorder->saveAs(copy, false));
    EXPECT_EQ(readAll(copy), "old");
    ASSERT_TRUE(recorder->saveAs(copy, true));
    // The copy's camera track: the records before 42 s, the new segment, the records after 60 s.
    RecordingHeader h;
    const std::string bytes = readAll(copy);
    h.read(reinterpret_cast<const uint8_t*>(bytes.data()));
    RecordTrack camera;
    camera.startPlayback(copy);
    camera.file().setWindow(h.cameraOffset, -1);
    camera.file().seek(h.cameraOffset);
    EXPECT_EQ(drain(camera, 1000.0), (std::vector<uint32_t>{1000, 101, 108, 555, 116, 1001}));
    // The open recording itself is left as it was.
    EXPECT_EQ(readAll(path), original);
}

TEST_F(Harness, TheViewIsHeldOnceInTheCockpitAndASegmentBegunLaterIsNotEndedByIt) {
    const std::string path = recordFixture("hold.rec");
    openAndPlay(path);
    Crewed jet(12);
    playerEntity = &jet;
    clockTo(30.0);
    recorder->drainPlayback(theSimulationClock->getTime());
    ASSERT_TRUE(recorder->cameraTrackPlaying());
    ASSERT_NE(theCameraManager->getLastCockpitViewType(), 11);
    EXPECT_FALSE(recorder->stopCameraRecording());  // no segment was begun
    ASSERT_TRUE(holdPlaybackView());
    // The main view was switched to the cockpit camera (the bare test aircraft cannot carry it).
    EXPECT_EQ(theCameraManager->getLastCockpitViewType(), 11);
    EXPECT_DOUBLE_EQ(recorder->cameraRecordEnd(), 30.0);
    EXPECT_FALSE(recorder->cameraTrackPlaying());  // the held view is not moved by the track
    clockTo(35.0);
    recorder->visitPlayer();
    EXPECT_FALSE(recorder->holdView());
    EXPECT_EQ(theCameraManager->getLastCockpitViewType(), 6);
    EXPECT_DOUBLE_EQ(recorder->cameraRecordEnd(), 30.0);
    // A segment begun after it ends where the view is held next.
    ASSERT_TRUE(recorder->startCameraRecording());
    EXPECT_LT(recorder->cameraRecordEnd(), 0.0);
    clockTo(45.0);
    ASSERT_TRUE(recorder->holdView());
    EXPECT_EQ(theCameraManager->getLastCockpitViewType(), 11);
    EXPECT_DOUBLE_EQ(recorder->cameraRecordEnd(), 45.0);
    EXPECT_FALSE(recorder->stopCameraRecording());
}

namespace {
// A message of the id read from its wire fields after the header.
NetMessage* decoded(int id, std::initializer_list<std::pair<uint32_t, int>> fields) {
    BitPackBuffer w;
    w.writeInt5(0).writeBool(0).writeInt6(uint32_t(id));
    for (auto [value, width] : fields) w.writeInt(value, width);
    BitPackBuffer r;
    r.loadBytes(w.data(), w.byteLength());
    r.rewind();
    return NetMessageRegistry::instance().decodeCopy(r);
}

class Pilot : public CEntity {
public:
    explicit Pilot(int sequence) { _descriptor = new EntityDescriptor(this, EntityId(28, sequence)); }
    ~Pilot() override { deleteComponents(); }
};

}  // namespace

TEST_F(Harness, InversesUndoWhatTheirMessagesDid) {
    InverseRecordMap map;
    // 45: the release bit turned over backward; forward it is applied as recorded.
    NetMessage* release = decoded(45, {{77, 32}, {1, 1}});
    ASSERT_NE(release, nullptr);
    map.offer(10, release);
    map.applyBackward(10, *release);
    ASSERT_EQ(applied().size(), 1u);
    EXPECT_EQ(applied()[0].id, 45);
    EXPECT_EQ(applied()[0].entity(), 77u);
    EXPECT_EQ(applied()[0].field(44, 1), 0u);
    EXPECT_EQ(static_cast<WeaponReleaseMessage*>(release)->release(), true);
    applied().clear();
    // 38: 104 is undone by 105; 60 has no inverse and does nothing backward.
    struct Case {
        uint32_t command;
        std::vector<uint32_t> undo;
    };
    int64_t position = 100;
    for (const Case& c : {Case{104, {105}}, Case{105, {104}}, Case{17, {17}}, Case{60, {}}}) {
        NetMessage* command = decoded(38, {{77, 32}, {c.command, 16}, {0, 32}, {0, 32}});
        ASSERT_NE(command, nullptr);
        position += 10;
        map.offer(position, command);
        map.applyBackward(position, *command);
        std::vector<uint32_t> undone;
        for (const Applied& a : applied()) undone.push_back(a.field(44, 16));
        EXPECT_EQ(undone, c.undo) << c.command;
        applied().clear();
    }
    // The radar and stores commands put back what the cockpit had before them, whatever it has
    // when they are undone. (This radar has no modes: its mode is 0 and it holds no lock.)
    Crewed jet(5);
    jet.cockpit()->loadStation(missiles(1), 0);
    jet.cockpit()->loadStation(missiles(1), 3);
    ASSERT_TRUE(jet.sms().storesList().selectStation(3));
    struct StateCase {
        uint32_t command, param;
        std::vector<std::pair<uint32_t, uint32_t>> undo;
    };
    const StateCase stateCases[] = {
        {65, 0, {{81, 3}}},
        {81, 0, {{81, 3}}},
        {54, 0, {{40, 0}, {47, 0}}},
        {12, 0, {{12, 1}, {40, 0}, {47, 0}}},
        {21, 1, {{21, 0}, {40, 0}, {47, 0}}},
    };
    for (const StateCase& c : stateCases) {
        NetMessage* command = decoded(38, {{jet.packed(), 32}, {c.command, 16}, {c.param, 32}, {0, 32}});
        ASSERT_NE(command, nullptr);
        position += 10;
        map.offer(position, command);
        jet.sms().storesList().selectStation(0);
        map.applyBackward(position, *command);
        ASSERT_TRUE(jet.sms().storesList().selectStation(3));
        std::vector<std::pair<uint32_t, uint32_t>> undone;
        for (const Applied& a : applied()) {
            EXPECT_EQ(a.entity(), jet.packed());
            undone.emplace_back(a.field(44, 16), a.field(60, 32));
        }
        EXPECT_EQ(undone, c.undo) << c.command;
        applied().clear();
    }
    // An id without an inverse is applied again as it is.
    NetMessage* look = decoded(40, {{9, 5}});
    map.offer(position + 10, look);
    map.applyBackward(position + 10, *look);
    ASSERT_EQ(applied().size(), 1u);
    EXPECT_EQ(applied()[0].field(12, 5), 9u);
}

TEST_F(Harness, BackwardAnAircraftThatAppearedGoesAndAnEjectionIsTakenBack) {
    Crewed jet(7);
    InverseRecordMap map;
    PlayerAircraftMessage appeared;
    appeared.set(0, "Austin2", jet.packed());
    UncontrolledEndMessage ended;
    ended.setEntityId(jet.packed());
    int64_t position = 0;
    for (NetMessage* m : {static_cast<NetMessage*>(&appeared), static_cast<NetMessage*>(&ended)}) {
        jet.visualSettings()->show();
        position += 10;
        map.offer(position, m);
        map.applyBackward(position, *m);
        EXPECT_FALSE(jet.visualSettings()->isVisible()) << m->messageId();
    }
    jet.status()->setEjected(1);
    jet.status()->setControlStatus(MStatus::UNCONTROLLED);
    EjectionMessage ejected;
    ejected.setEntityId(jet.packed());
    map.offer(position + 10, &ejected);
    map.applyBackward(position + 10, ejected);
    EXPECT_FALSE(jet.status()->isEjected());
    EXPECT_EQ(jet.status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
    // None of them is applied as recorded going back.
    EXPECT_TRUE(applied().empty());
}

TEST_F(Harness, ARecordReadForwardAgainKeepsItsFirstInverse) {
    const std::string path = scratch("inverse.rec");
    {
        RecordTrack writer;
        writer.startRecording(path);
        for (double t : {1.0, 2.0}) {
            NetMessage* sw = decoded(39, {{99, 32}});
            writer.writeMessage(*sw, t);
        }
        writer.file().close();
    }
    Pilot first(1), second(2);
    CEntity* const saved = playerEntity;
    playerEntity = &first;
    RecordTrack track;
    track.startPlayback(path);
    // Each end of the data suspends the track; each turn below resumes it.
    auto run = [&](int direction, double now) {
        track.resume();
        track.setDirection(direction);
        while (NetMessage* m = track.readDue(now)) track.applyRead(*m);
    };
    run(RecordTrack::Forward, 2.0);
    run(RecordTrack::Backward, 0.0);
    // Read forward again while another pilot flies: the first inverse stays.
    playerEntity = &second;
    run(RecordTrack::Forward, 1.0);
    applied().clear();
    run(RecordTrack::Backward, 0.0);
    playerEntity = saved;
    ASSERT_EQ(applied().size(), 1u);
    EXPECT_EQ(applied()[0].entity(), packedIdOf(&first));
}

TEST_F(Harness, TurningBackRightAfterARecordUndoesItToTheStateBeforeIt) {
    // The player takes the second aircraft at 1 s; the replay turns back just after it.
    const std::string path = scratch("switch.rec");
    {
        RecordTrack writer;
        writer.startRecording(path);
        writer.writeMessage(*decoded(39, {{99, 32}}), 1.0);
        writer.file().close();
    }
    Pilot first(1), second(2);
    CEntity* const saved = playerEntity;
    playerEntity = &first;
    RecordTrack track;
    track.startPlayback(path);
    while (NetMessage* m = track.readDue(1.0)) track.applyRead(*m);
    // What the switch did (the test's applier only watches).
    playerEntity = &second;
    applied().clear();
    track.resume();
    track.setDirection(RecordTrack::Backward);
    while (NetMessage* m = track.readDue(0.0)) track.applyRead(*m);
    playerEntity = saved;
    ASSERT_EQ(applied().size(), 1u);
    EXPECT_EQ(applied()[0].entity(), packedIdOf(&first));
}

TEST_F(Harness, UndoingAFiredMissileGivesItBackToItsStation) {
    Crewed jet(13);
    jet.cockpit()->loadStation(missiles(2), 0);
    WeaponStation& station = *jet.sms().storesList().station(0);
    CEntity* missile = station.getWeaponEntity();
    ASSERT_NE(missile, nullptr);
    ASSERT_NE(missile->asWeapon(), nullptr);
    ASSERT_EQ(missile->asWeapon()->launcher(), &jet);
    station.consume();
    ASSERT_EQ(station.count(), 1);
    InverseRecordMap map;
    NetMessage* fired = decoded(WeaponFireMessage::kKind, {{missile->descriptor()->id.packed(), 32}, {0, 32}, {0, 22}, {0, 22}, {0, 22}});
    ASSERT_NE(fired, nullptr);
    map.offer(10, fired);
    map.applyBackward(10, *fired);
    EXPECT_EQ(station.count(), 2);
    EXPECT_EQ(station.lastReleased(), nullptr);
    // Never above what the station was loaded with.
    map.applyBackward(10, *fired);
    EXPECT_EQ(station.count(), 2);
}

// A weapon copy handed to its driver flies its own motion from its launch, except while a
// recording plays: then it follows the recorded states.
TEST_F(Harness, ARemoteWeaponFollowsTheRecordOnlyWhileARecordingPlays) {
    const std::string path = recordFixture("weapon.rec");
    Crewed jet(14);
    jet.cockpit()->loadStation(missiles(2), 0);
    CEntity* missile = jet.sms().storesList().station(0)->getWeaponEntity();
    ASSERT_NE(missile, nullptr);
    ASSERT_NE(missile->netControl(), nullptr);
    ASSERT_NE(missile->motion(), nullptr);
    missile->netControl()->giveRemoteControl(3);
    EXPECT_FALSE(missile->motion()->isSlave());
    openAndPlay(path);
    ASSERT_TRUE(handler->playingBack());
    missile->netControl()->giveRemoteControl(3);
    EXPECT_TRUE(missile->motion()->isSlave());
    EXPECT_EQ(missile->netControl()->controller(), 3);
    ASSERT_TRUE(recorder->stop());
    missile->netControl()->giveRemoteControl(3);
    EXPECT_FALSE(missile->motion()->isSlave());
}

TEST_F(Harness, TheDumpToolWritesARecordingBackByteForByte) {
    const std::string path = recordFixture("dump.rec");
    const std::string out = scratch("dump-again.rec");
    const std::string listing = scratch("dump.txt");
    const std::string tool = std::string(VEXA_RECDUMP);
    ASSERT_EQ(std::system((tool + " " + path + " --roundtrip " + out + " > " + listing).c_str()), 0);
    EXPECT_EQ(readAll(out), readAll(path));
    const std::string text = readAll(listing);
    EXPECT_NE(text.find("version 5\nlength 100.000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("entity track 22 records"), std::string::npos) << text;
    EXPECT_NE(text.find("100.000  id 53  L  14\nevents 0\ncamera track 5 records"), std::string::npos) << text;
    // A broken recording is said and refused.
    std::string bad = readAll(path);
    bad[60] = char(200);
    writeAll(out, bad);
    EXPECT_NE(std::system((tool + " " + out + " > " + listing + " 2>&1").c_str()), 0);
    EXPECT_NE(readAll(listing).find("does not frame"), std::string::npos) << readAll(listing);
}


// Killed at random moments while it records and completes a recording over an earlier one,
// the recorder leaves the earlier file or the new one, whole, never a torn one.
TEST_F(Harness, AKilledRecorderLeavesTheEarlierRecordingOrTheNewOne) {
    const std::string path = scratch("killed.rec");
    auto record = [&](int v) {
        startClock();
        recorder->setRecordNextMission(true);
        if (!recorder->startRecording(path)) return false;
        recorder->writeMarker(0);
        for (int k = 1; k <= 20 + 40 * v; ++k) {
            clockTo(2.0 * k);
            recorder->missionTrack().writeMessage(lit(uint32_t(k + 100 * v)), 2.0 * k);
        }
        const bool stopped = recorder->stop();
        handler->stop();
        return stopped;
    };
    const KillOutcome o = killWhileWriting(path, record, 1000, 3.0, 11);
    ASSERT_GE(o.torn, 0) << o.firstTorn;
    EXPECT_EQ(o.torn, 0) << "first torn file: " << o.firstTorn;
    EXPECT_GT(o.seen[0], 0);
    EXPECT_GT(o.seen[1], 0);
    std::printf("%d moments (%d kills, the others stops), %d/%d old/new, %d torn; a recording takes %ld us\n",
                o.rounds, o.kills, o.seen[0], o.seen[1], o.torn, o.writeUs);
    // What is left opens.
    std::string mission;
    EXPECT_TRUE(recorder->openRecording(path, mission)) << recorder->openProblem();
}
