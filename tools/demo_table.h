// The demo customer table CUST.dbf of the program folder, and tables of the same
// shape and any size for tests and benchmarks.
//
// A dBASE III table (type 0x03, no memo, no index flag) with the fields
//   FIRST C 20, LAST C 20, STREET C 30, CITY C 30, STATE C 2, ZIP C 10,
//   HIREDATE D 8, MARRIED L 1, AGE N 2, SALARY N 6, NOTES C 50
// (180-byte records). LAST repeats often and is blank now and then, as real
// customer lists are. The same count and seed always give the same bytes; the
// header's date of last update is a fixed date, not today.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace demo {

inline constexpr std::uint32_t kDemoRecordCount = 1000;
inline constexpr std::uint64_t kDemoSeed = 31;

// Writes the whole table (header, field descriptors, 0x0D, records, 0x1A).
// Throws std::runtime_error when the stream fails.
void WriteDemoTable(std::ostream& out, std::uint32_t recordCount, std::uint64_t seed);

// Writes the table to `path`, replacing a file there. Throws std::runtime_error
// naming the path when it cannot be written.
void WriteDemoTable(const std::string& path, std::uint32_t recordCount, std::uint64_t seed);

}  // namespace demo
