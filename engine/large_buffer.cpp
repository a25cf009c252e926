#include "engine/large_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <utility>

namespace engine {

// The warming thread asks the kernel to map pages in writable without writing them,
// so it never touches a byte the owner writes.
struct LargeBuffer::Warmer {
    std::atomic<bool> stop{false};
    std::thread thread;
};

LargeBuffer::LargeBuffer(size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(p);
}

LargeBuffer::LargeBuffer() = default;

LargeBuffer::~LargeBuffer() { release(); }

void LargeBuffer::release() {
    if (warmer_) {
        warmer_->stop.store(true, std::memory_order_relaxed);
        warmer_->thread.join();
        warmer_.reset();
    }
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

void LargeBuffer::warmInBackground() {
#ifdef MADV_POPULATE_WRITE
    if (!data_ || warmer_) return;
    auto warmer = std::make_unique<Warmer>();
    Warmer* w = warmer.get();
    uint8_t* p = data_;
    const size_t n = size_;
    w->thread = std::thread([w, p, n] {
        constexpr size_t kStep = size_t(1) << 20;  // page-aligned, so each step is too
        for (size_t off = 0; off < n && !w->stop.load(std::memory_order_relaxed); off += kStep)
            if (::madvise(p + off, std::min(kStep, n - off), MADV_POPULATE_WRITE) != 0) return;
    });
    warmer_ = std::move(warmer);
#endif
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      warmer_(std::move(other.warmer_)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        warmer_ = std::move(other.warmer_);
    }
    return *this;
}

}  // namespace engine
