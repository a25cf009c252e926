// Codec of the .dbf header: the 32-byte file header and the field descriptors.
//
//   offset  size  meaning (integers little-endian)
//   0       1     file type (0x03, 0x83, 0x8B, 0xF5, 0xFB, 0x30-0x32)
//   1       3     date of last update YY MM DD
//   4       4     record count as last written (shared readers use the file size)
//   8       2     header length = offset of record 1
//   10      2     record length, deletion flag included
//   28      1     table flags: 0x01 production compound index beside the table
//   32      32*n  field descriptors: name[11] NUL-padded, type, 4 reserved (Visual
//                 FoxPro: offset in record), length, decimals, 14 reserved
//   ...     1     0x0D ends the descriptors (Visual FoxPro: 263 bytes follow)
//
// The parser refuses anything that could make later reads go out of bounds: it never
// trusts a count or length without checking it against the bytes and the file size.
// It also refuses headers whose records would be read misaligned: the record length
// must be 1 + the sum of the field lengths, each descriptor must lie whole inside the
// header length, and each field's length must suit its type.
// Accepted as other programs leave them: no 0x0D when the header has no room for it,
// a stored record count that disagrees with the file size, and a last record cut short
// (readers count whole records from the file size and ignore the rest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

constexpr uint8_t kDbfFlagProductionIndex = 0x01;
constexpr size_t kDbfFlagsOffset = 28;

struct DbfField {
    std::string name;     // as stored, upper or mixed case
    char type = 'C';
    uint32_t offset = 0;  // from the start of the record (the flag byte is at 0)
    uint8_t length = 0;
    uint8_t decimals = 0;
};

struct DbfHeader {
    uint8_t version = 0x03;
    uint32_t storedRecordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t flags = 0;
    std::vector<DbfField> fields;

    // Index of the field named `name` (ignoring ASCII case), or -1.
    int findField(const std::string& name) const;
};

// Header length from the first 32 bytes, after checking them; `file` names the file
// in the failure.
uint16_t PeekDbfHeaderLength(const uint8_t* data, size_t size, uint64_t fileSize,
                             const std::string& file);

// Parses and validates a complete header (`size` >= header length). Fails with
// "File is not a table" naming `file` and what is wrong.
DbfHeader ParseDbfHeader(const uint8_t* data, size_t size, uint64_t fileSize,
                         const std::string& file);

// The header's date of last update (year since 1900, month, day) and its code page mark.
// The engine writes a fixed date so that written files are reproducible.
struct DbfStamp {
    uint8_t year = 124, month = 1, day = 1;  // 2024-01-01
    uint8_t codePage = 0;                    // 0: none; 0x03: Windows ANSI
};

// Encodes a dBASE III header (type 0x03) for `fields` with its descriptors and the
// closing 0x0D, computing the header and record lengths; the fields' offsets are not
// read.
std::vector<uint8_t> EncodeDbfHeader(const std::vector<DbfField>& fields, uint32_t recordCount,
                                     uint8_t flags, const DbfStamp& stamp = {});

}  // namespace engine
