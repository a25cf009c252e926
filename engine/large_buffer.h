// A big scratch buffer straight from the kernel (anonymous pages, zero until written,
// huge pages where the kernel gives them), given back whole when it goes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class LargeBuffer {
public:
    LargeBuffer();
    explicit LargeBuffer(size_t bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace engine
