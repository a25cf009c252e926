#include "engine/large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

namespace engine {
namespace {

constexpr size_t kHugePage = 2u << 20;

}  // namespace

// A buffer of a huge page or more starts on a huge-page boundary and asks for huge
// pages: the sort writes all of it once, and a fault per 4 KiB page costs more than
// the sort itself where page faults are dear (virtual machines). The advice may be
// refused; the buffer works the same either way.
LargeBuffer::LargeBuffer(size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    const bool huge = bytes >= kHugePage;
    const size_t span = huge ? bytes + kHugePage : bytes;  // room to align the start
    void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(p);
    if (!huge) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const size_t head = ((start + kHugePage - 1) & ~uintptr_t(kHugePage - 1)) - start;
    const size_t used = (bytes + page - 1) / page * page;
    if (head > 0) ::munmap(p, head);
    if (span - head > used) ::munmap(data_ + head + used, span - head - used);
    data_ += head;
    ::madvise(data_, used, MADV_HUGEPAGE);
}

LargeBuffer::LargeBuffer() = default;

LargeBuffer::~LargeBuffer() { release(); }

void LargeBuffer::release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

}  // namespace engine
