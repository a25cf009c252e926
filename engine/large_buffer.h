// A big scratch buffer straight from the kernel. Fresh memory costs the kernel a
// zeroed page on first touch; for a buffer that is about to be filled front to back,
// warmInBackground() has another thread map the pages in ahead of the writer, so the
// writer meets pages that are there already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

    // Maps every page in on a thread of its own, from the front; the contents stay as
    // they are (zero, or what the owner wrote meanwhile). A hint: where the system
    // cannot do it, the pages come on first touch as usual.
    void warmInBackground();

private:
    struct Warmer;
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<Warmer> warmer_;
};

}  // namespace engine
