// Feeds any bytes to the index reader as a whole .cdx file: the validating walk over
// headers, directory and every tag, then the cursor moves over each tag. Each must
// accept or refuse with a failure, never crash or loop.
#include <cstddef>
#include <cstdint>

#include "engine/cdx_index.h"
#include "engine/failure.h"
#include "engine/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::MemorySource src(data, size, "fuzz.cdx");
    try {
        for (const auto& tag : engine::ReadIndex(src)) {
            engine::TagCursor cursor(src, tag.header);
            if (cursor.first())
                for (int i = 0; i < 10000 && cursor.next(); ++i) {
                }
            if (cursor.last())
                for (int i = 0; i < 10000 && cursor.prev(); ++i) {
                }
        }
    } catch (const engine::Failure&) {
    }
    // The cursor alone, without the walk's checks first.
    try {
        engine::CdxHeader h = engine::ReadCdxHeader(src, 0);
        engine::TagCursor cursor(src, h);
        if (cursor.first()) cursor.seekRecno(0xFFFFFFFF);
    } catch (const engine::Failure&) {
    }
    return 0;
}
