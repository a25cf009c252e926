// Feeds any bytes to the table header reader: it must accept or refuse them with a
// failure, never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "engine/dbf_header.h"
#include "engine/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        engine::DbfHeader h = engine::ParseDbfHeader(data, size, size, "fuzz.dbf");
        for (const auto& f : h.fields)
            if (f.offset + f.length > h.recordLength) __builtin_trap();
    } catch (const engine::Failure&) {
    }
    return 0;
}
