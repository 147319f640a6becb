/*
 * On Windows, treats each object's one pointer member as the system's lock or condition variable;
 * elsewhere it compiles to nothing.
 */
#include "search/handover.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// A larger system type would overrun the void* member that the casts below reinterpret.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the system's lock and condition variable are one pointer each");

namespace {
PSRWLOCK systemLock(void*& word) {
    return reinterpret_cast<PSRWLOCK>(&word);
}
PCONDITION_VARIABLE systemCondition(void*& word) {
    return reinterpret_cast<PCONDITION_VARIABLE>(&word);
}
} // namespace

void HandoverMutex::lock() {
    AcquireSRWLockExclusive(systemLock(lock_));
}

void HandoverMutex::unlock() {
    ReleaseSRWLockExclusive(systemLock(lock_));
}

// The caller must already hold the mutex; flags 0 takes it back exclusively, matching lock().
void HandoverCondition::sleep(HandoverMutex& mutex) {
    SleepConditionVariableSRW(systemCondition(condition_), systemLock(mutex.lock_), INFINITE, 0);
}

// Woken threads retest ready() one at a time, under the mutex.
void HandoverCondition::notify_all() {
    WakeAllConditionVariable(systemCondition(condition_));
}
#endif
