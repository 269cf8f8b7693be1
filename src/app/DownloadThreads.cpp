/*
 * Keeps a list of semaphore pointers, which it does not own, so that one call can release all that
 * are held.
 */
#include "app/DownloadThreads.h"

#include <algorithm>
#include <vector>

#include "kernel/Semaphore.h"

namespace {
std::vector<Semaphore*>& started() {
    static std::vector<Semaphore*> list;
    return list;
}
}  // namespace

void addDownloadThread(Semaphore* semaphore) {
    if (semaphore) started().push_back(semaphore);
}

void removeDownloadThread(Semaphore* semaphore) {
    auto& list = started();
    list.erase(std::remove(list.begin(), list.end(), semaphore), list.end());
}

int releaseDownloadThreads() {
    int released = 0;
    // Released semaphores stay listed until removeDownloadThread; ones not held are skipped and
    // not counted.
    for (Semaphore* s : started())
        if (s->isHeld() && s->release()) ++released;
    return released;
}
