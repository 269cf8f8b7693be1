/*
 * Answers questions about the multiplayer session by calling functions registered from outside. A
 * question whose function is null is answered false.
 */
#include "SimUnit/MultiplayerSession.h"

#include <atomic>

namespace {
// Written once at start-up; the network thread may ask at any time.
std::atomic<bool (*)()> inSessionAnswer{nullptr};
std::atomic<bool (*)()> hostAnswer{nullptr};
std::atomic<bool (*)()> gameActiveAnswer{nullptr};
std::atomic<bool (*)()> allOutWarAnswer{nullptr};

bool ask(const std::atomic<bool (*)()>& answer) {
    bool (*f)() = answer.load(std::memory_order_acquire);
    return f && f();
}
}  // namespace

// The four stores are separate, so a concurrent reader can see some new answers before the others.
// A null member turns its question back to false.
void registerMultiplayerSessionAnswers(const MultiplayerSessionAnswers& answers) {
    inSessionAnswer.store(answers.inSession, std::memory_order_release);
    hostAnswer.store(answers.isHost, std::memory_order_release);
    gameActiveAnswer.store(answers.gameActive, std::memory_order_release);
    allOutWarAnswer.store(answers.allOutWar, std::memory_order_release);
}

bool isMultiplayerSession() { return ask(inSessionAnswer); }
bool isMultiplayer() { return ask(inSessionAnswer); }
// The session is tested first, so the host function is not called outside one.
bool isMultiplayerHost() { return isMultiplayer() && ask(hostAnswer); }
bool isMultiplayerGameActive() { return ask(gameActiveAnswer); }
bool isAllOutWarGame() { return ask(allOutWarAnswer); }
