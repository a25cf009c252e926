// Starting the table sort's threads.
//
// A process at its limits (a cap on processes or threads, or on address space) cannot
// start another thread: std::thread throws (EAGAIN). The sort then goes on with the
// threads it has, or on the calling thread, and hands out the same records; only the
// speed differs. A test puts in a starter that fails where it wants.
#pragma once

#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace engine {

class ThreadStarter {
public:
    virtual ~ThreadStarter() = default;
    // A new thread running `work`; throws (std::system_error) when none can be started.
    virtual std::thread start(std::function<void()> work);
};

// The plain starter: a std::thread.
ThreadStarter& SystemThreads();

// Starts `work` on a thread of its own as `thread`; false when no thread could be
// started (`work` did not run).
bool TryStart(ThreadStarter& starter, std::thread& thread, std::function<void()> work);

// Runs work(0) to work(n - 1), each once: work(0) on the calling thread, the others on
// threads of their own as far as these can be started, the rest on the calling thread
// after work(0). All are done when this returns; rethrows the first failure.
template <class Work>
void RunOnThreads(ThreadStarter& starter, unsigned n, const Work& work) {
    std::vector<std::exception_ptr> failures(n);
    auto guarded = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(n);
    unsigned started = 1;
    for (; started < n; ++started) {
        threads.emplace_back();
        if (!TryStart(starter, threads.back(), [&guarded, started] { guarded(started); })) {
            threads.pop_back();
            break;
        }
    }
    guarded(0);
    for (unsigned t = started; t < n; ++t) guarded(t);
    for (auto& th : threads) th.join();
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

}  // namespace engine
