// The fuzzer's own reader of a compound index (.cdx), written from the file layout and
// sharing no code with the engine's reader, so that it can judge what that reader
// lets through. It knows fewer rules than the engine, but each one it has marks a file
// as damaged: a file it refuses is one the engine must refuse, and leave as it was.
//
// Its rules: whole 512-byte pages; headers with signature 1 and the compact flag (the
// file header also the compound flag and key length 10); every header and node on a
// page of its own inside the file; node kinds 0-3, one kind per tree level, sibling
// links in level order; interior nodes with 1 to as many entries as fit; leaves whose
// entry size, bit counts, masks, key counts and free-space count agree with each other
// and with their keys; keys of ascending trees in order (key bytes, then record
// number); each tag named once in the directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz_rules {

struct RuledTag {
    std::string name;  // without the padding
    std::vector<std::pair<std::string, uint32_t>> keys;  // (key, record number) in tag order
};

// Reads the whole index in `file`. Returns "" and fills `tags` (in directory order)
// when it keeps the rules; otherwise what is wrong.
std::string ReadIndexByTheRules(const std::vector<uint8_t>& file, std::vector<RuledTag>& tags);

}  // namespace fuzz_rules
