/*
 * Starts threads through a replaceable starter; TryStart turns a failure to start, thrown as
 * std::system_error or std::bad_alloc, into false so callers can go on with fewer threads.
 */
#include "engine/thread_start.h"

#include <new>
#include <system_error>
#include <utility>

namespace engine {

std::thread ThreadStarter::start(std::function<void()> work) { return std::thread(std::move(work)); }

ThreadStarter& SystemThreads() {
    static ThreadStarter plain;
    return plain;
}

bool TryStart(ThreadStarter& starter, std::thread& thread, std::function<void()> work) {
    try {
        thread = starter.start(std::move(work));
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {  // the new thread's own state
    }
    return false;
}

}  // namespace engine
