#pragma once
// Class-wide allocation from a list of freed blocks of the class's own size. Events that the
// autopilot's loops, the cockpit and the motions (a weapon's motion at every shot) schedule and
// drop again and again during a flight take their blocks back from the list instead of the
// heap, so a settled flight allocates none once as many have been in use at the same time.
// A class derives from PooledAllocation<itself>; an object of a larger derived class goes to
// the heap as usual. Freed blocks stay on the list until the program ends.
#include <cstddef>
#include <mutex>
#include <new>

template <class T>
class PooledAllocation {
public:
    static void* operator new(std::size_t size) {
        static_assert(sizeof(T) >= sizeof(Block), "a pooled object holds at least a link");
        if (size == sizeof(T)) {
            std::lock_guard<std::mutex> lock(mutex());
            if (Block* b = head()) {
                head() = b->next;
                return b;
            }
        }
        return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) noexcept {
        if (!p) return;
        if (size != sizeof(T)) {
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
    static Block*& head() {
        static Block* h = nullptr;
        return h;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};
