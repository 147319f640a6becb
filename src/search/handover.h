// The lock and the wake-up by which threads hand work to each other: the command loop and the
// search thread, the console's reader and the command loop. They are the C++ library's, except
// on Windows: there mingw-w64's library builds std::condition_variable on its POSIX-thread
// layer, whose wake-ups take milliseconds under wine, so that every go and every line read
// waited on them; the system's own slim lock and condition variable wake a thread at once.
#pragma once

#include <condition_variable>
#include <mutex>

#ifdef _WIN32
class HandoverMutex {
  public:
    HandoverMutex() = default;
    HandoverMutex(const HandoverMutex&) = delete;
    HandoverMutex& operator=(const HandoverMutex&) = delete;
    void lock();
    void unlock();

  private:
    friend class HandoverCondition;
    void* lock_ = nullptr; // an SRWLOCK: one pointer, zero when free
};

class HandoverCondition {
  public:
    HandoverCondition() = default;
    HandoverCondition(const HandoverCondition&) = delete;
    HandoverCondition& operator=(const HandoverCondition&) = delete;
    template <class Ready>
    void wait(std::unique_lock<HandoverMutex>& lock, Ready ready) {
        while (!ready()) sleep(*lock.mutex());
    }
    void notify_all();

  private:
    // Releases the mutex while asleep and holds it again on waking (possibly spuriously).
    void sleep(HandoverMutex& mutex);
    void* condition_ = nullptr; // a CONDITION_VARIABLE: one pointer, zero when new
};
#else
using HandoverMutex = std::mutex;
using HandoverCondition = std::condition_variable;
#endif
