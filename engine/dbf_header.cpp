/*
 * Reads and writes the dBASE table header. PeekDbfHeaderLength checks the first 32 bytes and
 * yields the header length, so a caller knows how much to fetch. ParseDbfHeader then walks the
 * 32-byte field descriptors, validates names, types and lengths, and gives each field its offset
 * after the deletion flag. EncodeDbfHeader builds the reverse: a type 0x03 header for a list of
 * fields.
 */
#include "engine/dbf_header.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/byte_order.h"
#include "engine/failure.h"
#include "os/ascii.h"

namespace engine {
namespace {

constexpr size_t kFileHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;

bool knownVersion(uint8_t v) {
    switch (v) {
        case 0x03: case 0x83: case 0x8B: case 0xF5: case 0xFB: case 0x30: case 0x31: case 0x32:
            return true;
        default:
            return false;
    }
}

// strchr also matches the string's terminating NUL, so type byte 0 has to be excluded separately.
bool knownType(char t) { return std::strchr("CNFDLMIBYTGVQ0@+WP", t) != nullptr && t != 0; }

// Lengths each type can have; nullptr when `f`'s is one of them.
const char* badLength(const DbfField& f) {
    switch (f.type) {
        case 'D': case 'T': case 'B': case 'Y': case '@':
            return f.length == 8 ? nullptr : "must have length 8";
        case 'L':
            return f.length == 1 ? nullptr : "must have length 1";
        case 'I': case '+':
            return f.length == 4 ? nullptr : "must have length 4";
        case 'M': case 'G': case 'P':
            return f.length == 4 || f.length == 10 ? nullptr : "must have length 4 or 10";
        case 'N': case 'F':
            if (f.length > 20) return "is longer than 20";
            // Decimals must leave at least one other position, so length 5 allows at most 4.
            if (f.decimals > 0 && f.decimals >= f.length) return "has too many decimals";
            return nullptr;
        default:  // C, V, Q, W, 0: any length from 1
            return nullptr;
    }
}

}  // namespace

int DbfHeader::findField(const std::string& name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (os::EqualsIgnoringAsciiCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

uint16_t PeekDbfHeaderLength(const uint8_t* data, size_t size, uint64_t fileSize,
                             const std::string& file) {
    if (size < kFileHeaderSize) FailNotATable(file, "shorter than a table header");
    if (!knownVersion(data[0])) FailNotATable(file, "unknown file type byte");
    uint16_t headerLength = bytes::GetLE16(data + 8);
    // The minimum, 65 bytes, holds the file header, one descriptor and the end mark.
    if (headerLength < kFileHeaderSize + kDescriptorSize + 1)
        FailNotATable(file, "header length too small");
    // Checking against the file size keeps callers from reading a header longer than the file
    // itself.
    if (headerLength > fileSize) FailNotATable(file, "header length beyond the end of the file");
    return headerLength;
}

DbfHeader ParseDbfHeader(const uint8_t* data, size_t size, uint64_t fileSize,
                         const std::string& file) {
    DbfHeader h;
    h.headerLength = PeekDbfHeaderLength(data, size, fileSize, file);
    if (size < h.headerLength) FailNotATable(file, "header cut short");
    h.version = data[0];
    h.storedRecordCount = bytes::GetLE32(data + 4);
    h.recordLength = bytes::GetLE16(data + 10);
    h.flags = data[kDbfFlagsOffset];
    // There must be room for the deletion flag plus at least one byte of field data.
    if (h.recordLength < 2) FailNotATable(file, "record length too small");

    uint32_t offset = 1;  // the deletion flag comes first
    size_t pos = kFileHeaderSize;
    // The list ends at 0x0D, or at the header's end when a writer left no room for the
    // end mark; a descriptor the header length cuts through means a damaged header.
    bool cut = false;
    while (pos < h.headerLength && data[pos] != kDescriptorEnd) {
        if (pos + kDescriptorSize > h.headerLength) {
            cut = true;
            break;
        }
        const uint8_t* d = data + pos;
        DbfField f;
        size_t nameLen = 0;
        while (nameLen < 11 && d[nameLen] != 0) ++nameLen;
        if (nameLen == 0 || nameLen > 10) FailNotATable(file, "bad field name");
        for (size_t i = 0; i < nameLen; ++i)
            if (d[i] < 0x21 || d[i] > 0x7E) FailNotATable(file, "bad field name");
        f.name.assign(reinterpret_cast<const char*>(d), nameLen);
        f.type = static_cast<char>(d[11]);
        if (!knownType(f.type)) FailNotATable(file, "unknown type of field " + f.name);
        f.length = d[16];
        f.decimals = d[17];
        if (f.length == 0) FailNotATable(file, "field " + f.name + " has length 0");
        if (const char* err = badLength(f))
            FailNotATable(file, "field " + f.name + " of type " + std::string(1, f.type) + " " + err);
        f.offset = offset;
        // Offsets run on from 1: fields of lengths 10 and 8 get offsets 1 and 11, and the record
        // length must then be 19.
        offset += f.length;
        // Checked per field, so an overlong list fails at the first field past the record, before
        // later descriptors are parsed.
        if (offset > h.recordLength)
            FailNotATable(file, "fields longer than the record length");
        h.fields.push_back(std::move(f));
        pos += kDescriptorSize;
    }
    if (h.fields.empty()) FailNotATable(file, "no fields");
    // A cut list only passes when the fields still fill the record exactly: then the
    // bytes past the last descriptor are some writer's end mark.
    if (offset != h.recordLength)
        FailNotATable(file, cut ? "the header length cuts off a field descriptor"
                                : "record length " + std::to_string(h.recordLength) +
                                      " is not 1 + the fields' lengths (" +
                                      std::to_string(offset) + ")");
    return h;
}

std::vector<uint8_t> EncodeDbfHeader(const std::vector<DbfField>& fields, uint32_t recordCount,
                                     uint8_t flags) {
    // One descriptor per field plus the end mark: two fields give 32 + 64 + 1 = 97 bytes.
    size_t headerLength = kFileHeaderSize + fields.size() * kDescriptorSize + 1;
    std::vector<uint8_t> out(headerLength, 0);
    uint32_t recordLength = 1;
    for (const auto& f : fields) recordLength += f.length;
    out[0] = 0x03;
    out[1] = 124;  // 2024-01-01: a fixed date keeps written files reproducible
    out[2] = 1;
    out[3] = 1;
    bytes::PutLE32(&out[4], recordCount);
    bytes::PutLE16(&out[8], static_cast<uint16_t>(headerLength));
    bytes::PutLE16(&out[10], static_cast<uint16_t>(recordLength));
    out[kDbfFlagsOffset] = flags;
    size_t pos = kFileHeaderSize;
    for (const auto& f : fields) {
        // Names are cut to 10 bytes, and the zeroed buffer leaves at least one NUL after them in
        // the 11-byte name slot.
        std::memcpy(&out[pos], f.name.data(), std::min<size_t>(f.name.size(), 10));
        out[pos + 11] = static_cast<uint8_t>(f.type);
        out[pos + 16] = f.length;
        out[pos + 17] = f.decimals;
        pos += kDescriptorSize;
    }
    // pos has passed every descriptor, so the end mark lands on the header's last byte.
    out[pos] = kDescriptorEnd;
    return out;
}

}  // namespace engine
