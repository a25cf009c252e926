// A big scratch buffer straight from the kernel, backed by huge pages where the
// system allows: filling hundreds of megabytes of fresh memory otherwise costs one
// page fault per 4 KiB, which shows in the tag build's time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(size_t bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace engine
