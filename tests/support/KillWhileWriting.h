#pragma once
// A writer killed at random moments: a forked copy of the test writes two versions of a file in
// turn until SIGKILL stops it, and the file it leaves must be one of the two, whole. A program
// that dies mid-save (a crash, a kill, a power-off of the process) must leave the player's file
// readable; only a temporary file written beside it and renamed over it does.
// A kill costs a fork of the whole test process and the teardown of the copy (some 10 ms under
// the sanitizers), so most of the moments are taken by stopping one writing copy instead: what
// the file holds while the copy stands is what a kill at that moment would leave (the system
// call under way completes either way, and nothing the copy has not written yet reaches the
// file), and it goes on writing where it stood.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "platform/fs.h"

struct KillOutcome {
    int rounds = 0;      // moments looked at: kills and stops
    int kills = 0;       // of them, kills
    int torn = 0;        // files found neither version, or missing
    int seen[2] = {};    // rounds that found each version
    long writeUs = 0;    // one write's time before the kills
    std::string firstTorn;
};

inline bool readWhole(const std::string& path, std::string& out) {
    out.clear();
    return plat::fs::readFile(path, out);
}

// write(v) writes version v (0 or 1) of `path` and returns once it is saved. Before the kills
// each version is written here once and read back as the bytes a whole file holds; then a child
// writes 0, 1, 0, 1, ... and is killed after a random wait of about a write's time, 30 times;
// then one child writes on and is stopped at random moments until `rounds` moments in all have
// been looked at, or `budgetSeconds` of stops have passed, and is killed at the end.
inline KillOutcome killWhileWriting(const std::string& path, const std::function<bool(int)>& write, int rounds,
                                    double budgetSeconds, unsigned seed = 1) {
    KillOutcome out;
    std::string versions[2];
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (int v : {0, 1, 0}) {
        if (!write(v) || !readWhole(path, versions[v])) {
            out.torn = -1;
            out.firstTorn = "version " + std::to_string(v) + " could not be written";
            return out;
        }
    }
    if (versions[0] == versions[1]) {
        out.torn = -1;
        out.firstTorn = "the two versions are the same bytes";
        return out;
    }
    // Three writes took this long: the first waits are up to three writes' time (and the
    // child's start). A round that finds the version of the round before lengthens the waits,
    // one that finds the other shortens them, so that on a loaded machine too the kills land
    // as often inside a write as between two.
    const auto perWrite = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count() / 3;
    out.writeUs = long(perWrite);
    const double shortest = double(perWrite * 3 + 300);
    double longest = shortest;
    std::mt19937 rng(seed);
    const auto budget = std::chrono::duration<double>(budgetSeconds);
    // However slow the machine, this many kills are made.
    constexpr int kAtLeast = 30;
    int previous = 0;
    std::fflush(nullptr);
    auto look = [&](const char* how) {
        ++out.rounds;
        std::string now;
        const bool read = readWhole(path, now);
        int found = -1;
        if (read && now == versions[0]) found = 0;
        else if (read && now == versions[1]) found = 1;
        if (found >= 0) ++out.seen[found];
        else if (out.torn++ == 0)
            out.firstTorn = std::string(how) + ": " +
                            (read ? std::to_string(now.size()) + " bytes, not " + std::to_string(versions[0].size()) +
                                        " or " + std::to_string(versions[1].size())
                                  : std::string("no file"));
        return found;
    };
    while (out.kills < kAtLeast && out.rounds < rounds) {
        const pid_t child = ::fork();
        if (child < 0) break;
        if (child == 0) {
            for (int v = 1;; v ^= 1)
                if (!write(v)) ::_exit(3);
        }
        ::usleep(useconds_t(std::uniform_real_distribution<double>(0.0, longest)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ++out.kills;
        const int found = look("killed");
        longest = found == previous ? std::min(longest * 1.25, 2.0e6) : std::max(longest * 0.9, shortest);
        if (found >= 0) previous = found;
        // A child that ended by itself could not write at all.
        if (WIFEXITED(status)) {
            out.torn = -1;
            out.firstTorn = "the writer failed in the child";
            return out;
        }
    }
    if (out.rounds >= rounds) return out;
    const pid_t child = ::fork();
    if (child < 0) return out;
    if (child == 0) {
        for (int v = 1;; v ^= 1)
            if (!write(v)) ::_exit(3);
    }
    // Waits up to a write's time (at most a millisecond): the copy runs on between stops, so
    // each stop falls at its own place in a write or between two.
    const double upTo = double(std::clamp<long>(long(perWrite), 200, 1000));
    int status = 0;
    const auto stopsBegan = Clock::now();
    while (out.rounds < rounds && Clock::now() - stopsBegan < budget) {
        ::usleep(useconds_t(std::uniform_real_distribution<double>(0.0, upTo)(rng)));
        ::kill(child, SIGSTOP);
        if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) break;
        look("stopped");
        ::kill(child, SIGCONT);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        out.torn = -1;
        out.firstTorn = "the writer failed in the child";
        return out;
    }
    ++out.kills;
    look("killed");
    return out;
}

// Hidden temporaries of `name` left in `folder` (".<name>.<pid>.XXXXXX").
inline int leftTemporaries(const std::string& folder, const std::string& name) {
    int n = 0;
    for (const std::string& f : plat::fs::findFiles(folder + "/." + name + ".*")) n += !f.empty();
    return n;
}

// The temporaries of `path` a last kill may have left, counted after one more save: that save
// removes them (-1 when it fails).
inline int temporariesAfterTheNextSave(const std::string& path, const std::function<bool(int)>& write) {
    if (!write(1)) return -1;
    const std::string resolved = plat::fs::resolve(path);
    const size_t cut = resolved.find_last_of('/');
    return cut == std::string::npos ? -1 : leftTemporaries(resolved.substr(0, cut), resolved.substr(cut + 1));
}
