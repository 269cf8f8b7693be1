/*
 * Runs a simulation session in a temporary folder and puts the process-wide state back afterwards.
 * A test fills tree, calls start(), then loads with loadAll() or loadTo(). stop() runs from
 * TearDown, and may also be called earlier or without a start, since it clears what it has
 * released.
 */
#pragma once
// The mission tests' session fixture.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission/MissionTestSupport.h"

// A session started in the tree's run folder; the log lines of the test are kept.
class MissionTest : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    void start() {
        std::string error;
        ASSERT_TRUE(tree.generate(error)) << error;
        oldCwd = plat::sys::workingDir();
        // The settings name their folders relative to the run folder, so this comes before the
        // session is made, as do the log sink and the virtual clock.
        plat::sys::setWorkingDir(tree.run);
        plat::dbg::setSink([this](const char* line) { log += line; });
        plat::time::useVirtualClock(true);
        session = new SimSession;
        loader = theMissionLoader;
        ASSERT_NE(loader, nullptr);
    }
    void stop() {
        // The session goes first, while its folder, clock and log sink are still in place.
        delete session;
        session = nullptr;
        loader = nullptr;
        playerEntity = nullptr;
        playerCockpit = nullptr;
        playerEntityId = nullEntityId;
        plat::time::useVirtualClock(false);
        plat::dbg::setSink(nullptr);
        // Leaves the run folder before tree's destructor removes it.
        if (!oldCwd.empty()) plat::sys::setWorkingDir(oldCwd);
        oldCwd.clear();
        plat::sys::setProgramPathOverride("");
        SimSettings::destroy();
        plat::ini::clearCache();
    }
    // Progress of every call until 100 (at most 200 calls).
    std::vector<int> loadAll(int missionId, const std::string& side = "Blue") {
        std::vector<int> out;
        int p = 0;
        while (p < 100 && out.size() < 200) out.push_back(p = loader->loadMission(missionId, side));
        return out;
    }
    // Calls until the load step given has run.
    void loadTo(int missionId, int step) {
        for (int i = 0; i < 200; ++i) {
            loader->loadMission(missionId, "Blue");
            if (loader->loadStep() >= step || loader->loadStep() == 0) return;
        }
    }
    int logCount(const std::string& text) const {
        int n = 0;
        // Searching on from p + 1 counts overlapping matches too: "aa" occurs twice in "aaa".
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
        return n;
    }

    MissionTree tree;
    SimSession* session = nullptr;
    MissionLoader* loader = nullptr;
    std::string log;
    std::string oldCwd;
};
