#pragma once
// Storage for the motions' own scheduler events. A weapon's motion schedules a new event at
// every shot and the scheduler deletes it when it ends, so the blocks of the class's size are
// kept for the next one instead of going back to the heap: firing allocates nothing once as
// many have been in use at the same time. Larger (derived) objects use the heap as usual.
#include <cstddef>
#include <mutex>
#include <new>

template <class Event>
class EventStorage {
public:
    static void* take(std::size_t size) {
        if (size == sizeof(Event)) {
            std::lock_guard<std::mutex> lock(mutex());
            if (Block* b = head()) {
                head() = b->next;
                return b;
            }
        }
        return ::operator new(size < sizeof(Block) ? sizeof(Block) : size);
    }
    static void give(void* p, std::size_t size) noexcept {
        if (!p) return;
        if (size != sizeof(Event)) {
            ::operator delete(p);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex());
        Block* b = static_cast<Block*>(p);
        b->next = head();
        head() = b;
    }

private:
    struct Block {
        Block* next;
    };
    static_assert(sizeof(Event) >= sizeof(Block), "an event holds at least a link");
    static Block*& head() {
        static Block* h = nullptr;
        return h;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};
