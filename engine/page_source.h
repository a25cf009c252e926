// Where the index readers get their bytes: an open .cdx file, or memory (fuzzing).
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at `offset`; the caller has checked the bounds.
    virtual void read(uint64_t offset, uint8_t* buf, size_t n) const = 0;
    virtual const std::string& name() const = 0;
};

}  // namespace engine
