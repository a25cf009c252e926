#include "kit/rt_paint_threads.h"

#include <pthread.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os/program_folder.h"

namespace kit::rt {
namespace {

// The program's fills are small: two threads keep Qt's split of them without the
// address space of a thread per core (each thread's stack, and the malloc arena of
// 64 MiB that glibc reserves when a thread first allocates).
constexpr int kMostThreads = 2;
// Qt's fill and conversion parts keep buffers of a few kilobytes on their stack.
constexpr unsigned kStackBytes = 1u << 20;

void* endAtOnce(void*) { return nullptr; }

// How many of `wanted` threads of the pool's stack size can exist at once; `error` is
// why the next one could not. They have ended and been joined on return, and glibc
// keeps their stacks for the next threads of that size: the pool's threads, started
// right after, need no new address space.
int threadsThatCanStart(int wanted, int& error) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackBytes);
    std::vector<pthread_t> threads;
    error = 0;
    while (static_cast<int>(threads.size()) < wanted) {
        pthread_t thread;
        error = pthread_create(&thread, &attr, endAtOnce, nullptr);
        if (error != 0) break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attr);
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    return static_cast<int>(threads.size());
}

[[noreturn]] void noThread(int error) {
    std::string program = os::ProgramFile();
    if (program.empty()) program = "<program>";
    std::fprintf(stderr,
                 "%s: no thread could be started (%s); without one no window can be painted, so it "
                 "needs more memory\n",
                 program.c_str(), std::strerror(error));
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

void StartPaintThreads() {
    int error = 0;
    const int count = threadsThatCanStart(std::clamp(QThread::idealThreadCount(), 1, kMostThreads), error);
    if (count == 0) noThread(error);
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(kStackBytes);
    pool->setExpiryTimeout(-1);  // the threads stay: none has to be started later
    pool->setMaxThreadCount(count);
    // Each part waits until all have begun, so that each gets a thread of its own.
    struct Gate {
        QSemaphore begun;
        QSemaphore go;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] {
            gate->begun.release();
            gate->go.acquire();
        });
    }
    gate->begun.acquire(count);
    gate->go.release(count);
}

}  // namespace kit::rt
