// The demo table's writer: a dBASE III table the engine and FoxPro read, the same
// bytes for the same count and seed.
#include "tools/demo_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A 32-byte file header, eleven 32-byte field descriptors and a one-byte terminator give 385.
constexpr std::size_t kHeaderLength = 32 + 32 * 11 + 1;
// One deletion flag plus the field widths 20+20+30+30+2+10+8+1+2+6+50 = 179 gives 180.
constexpr std::size_t kRecordLength = 180;

std::string Generate(std::uint32_t count, std::uint64_t seed) {
  std::ostringstream out;
  demo::WriteDemoTable(out, count, seed);
  return out.str();
}

// Reads little-endian. The bytes 0x81, 0x01 give 385.
unsigned U16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// Combines two little-endian halves, the low half first.
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

struct Descriptor {
  const char* name;
  char type;
  int length;
};
constexpr Descriptor kExpectedFields[] = {
    {"FIRST", 'C', 20}, {"LAST", 'C', 20},    {"STREET", 'C', 30},  {"CITY", 'C', 30},
    {"STATE", 'C', 2},  {"ZIP", 'C', 10},     {"HIREDATE", 'D', 8}, {"MARRIED", 'L', 1},
    {"AGE", 'N', 2},    {"SALARY", 'N', 6},   {"NOTES", 'C', 50},
};

TEST(DemoTable, HeaderAndDescriptorsFollowTheFormat) {
  for (const std::uint32_t count : {0U, 1U, 1000U}) {
    SCOPED_TRACE(count);
    const std::string t = Generate(count, demo::kDemoSeed);
    // The file is header, records and one trailing 0x1A. For count 0 that is 386 bytes.
    ASSERT_EQ(t.size(), kHeaderLength + count * kRecordLength + 1);
    EXPECT_EQ(static_cast<unsigned char>(t[0]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(t[1]), 125) << "fixed update year 2025";
    // Bytes 2 and 3 are only range-checked as a month and a day.
    EXPECT_GE(t[2], 1);
    EXPECT_LE(t[2], 12);
    EXPECT_GE(t[3], 1);
    EXPECT_LE(t[3], 31);
    EXPECT_EQ(U32(t, 4), count);
    EXPECT_EQ(U16(t, 8), kHeaderLength);
    EXPECT_EQ(U16(t, 10), kRecordLength);
    EXPECT_EQ(t[28], 0) << "no production index yet";
    for (std::size_t i = 0; i < std::size(kExpectedFields); ++i) {
      // Descriptor i starts at 32 + 32i. Its name is NUL-padded to 11 bytes, the type is at 11,
      // the length at 16 and the decimal count at 17.
      const std::size_t d = 32 + 32 * i;
      const Descriptor& f = kExpectedFields[i];
      // c_str() plus the offset reads up to the first NUL, so this compares the name without its
      // padding.
      EXPECT_EQ(std::string(t.c_str() + d), f.name);
      for (std::size_t k = std::string(f.name).size(); k < 11; ++k) {
        EXPECT_EQ(t[d + k], '\0') << f.name << " name padding";
      }
      EXPECT_EQ(t[d + 11], f.type) << f.name;
      EXPECT_EQ(static_cast<unsigned char>(t[d + 16]), f.length) << f.name;
      EXPECT_EQ(t[d + 17], 0) << f.name << " decimals";
    }
    // The terminator is the header's last byte, at 384.
    EXPECT_EQ(t[kHeaderLength - 1], 0x0D);
    EXPECT_EQ(t.back(), 0x1A);
  }
}

bool AllDigits(const std::string& s) {
  // Rejects an empty string, so a blank numeric field fails the check.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  // An all-blank field trims to an empty string.
  return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Field values a dBASE reader accepts, and a LAST column worth indexing:
// repeated names and a few blanks.
TEST(DemoTable, RecordsHoldValidValues) {
  const std::string t = Generate(demo::kDemoRecordCount, demo::kDemoSeed);
  std::map<std::string, int> lastNames;
  int blanks = 0;
  for (std::uint32_t r = 0; r < demo::kDemoRecordCount; ++r) {
    // Record r starts at 385 + 180r. Within a record, FIRST is at 1, LAST at 21, HIREDATE at 113,
    // MARRIED at 121, AGE at 122 to 123, SALARY at 124 to 129 and NOTES at 130.
    const std::string rec = t.substr(kHeaderLength + r * kRecordLength, kRecordLength);
    SCOPED_TRACE("record " + std::to_string(r + 1));
    ASSERT_EQ(rec[0], ' ') << "not deleted";
    for (const char c : rec) {
      ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "printable ASCII";
    }
    EXPECT_FALSE(Trimmed(rec.substr(1, 20)).empty()) << "FIRST";
    const std::string last = rec.substr(21, 20);
    if (Trimmed(last).empty()) {
      ++blanks;
    } else {
      EXPECT_NE(last[0], ' ') << "character fields are left-aligned";
      ++lastNames[Trimmed(last)];
    }
    const std::string date = rec.substr(113, 8);
    ASSERT_TRUE(AllDigits(date)) << date;
    // HIREDATE is eight digits, with the month at offset 4 and the day at 6.
    const int month = std::stoi(date.substr(4, 2));
    const int day = std::stoi(date.substr(6, 2));
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << date;
    EXPECT_TRUE(rec[121] == 'T' || rec[121] == 'F');
    EXPECT_TRUE(AllDigits(Trimmed(rec.substr(122, 2)))) << "AGE";
    // Offset 123 is AGE's last byte. A blank there would mean the digits were left-aligned. 129 is
    // the same check for SALARY.
    EXPECT_NE(rec[123], ' ') << "numbers are right-aligned";
    EXPECT_TRUE(AllDigits(Trimmed(rec.substr(124, 6)))) << "SALARY";
    EXPECT_NE(rec[129], ' ');
  }
  // The generator blanks LAST when Between(1, 70) returns 1, about 14 records in 1000, so these
  // bounds are wide.
  EXPECT_GE(blanks, 2);
  EXPECT_LE(blanks, 50);
  int repeated = 0;
  for (const auto& [name, n] : lastNames) {
    repeated += n > 1 ? 1 : 0;
  }
  EXPECT_GT(repeated, 50) << "most last names occur more than once";
  EXPECT_LT(lastNames.size(), 200U);
}

// Records are drawn in sequence from one seeded source, so the first ten of a 20-record table
// equal a 10-record table's. Only records are compared because the header holds the count.
TEST(DemoTable, SameCountAndSeedGiveTheSameBytes) {
  EXPECT_EQ(Generate(1000, 7), Generate(1000, 7));
  EXPECT_NE(Generate(1000, 7), Generate(1000, 8));
  // A larger table starts with the smaller one's records.
  const std::string small = Generate(10, 7);
  const std::string large = Generate(20, 7);
  EXPECT_EQ(large.substr(kHeaderLength, 10 * kRecordLength), small.substr(kHeaderLength, 10 * kRecordLength));

  std::string pattern = (std::filesystem::temp_directory_path() / "demo-table-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string path = (folder / "CUST.dbf").string();
  // The path overload must write exactly what the stream overload produces.
  demo::WriteDemoTable(path, 1000, 7);
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(written, Generate(1000, 7));
  std::filesystem::remove_all(folder);
}

TEST(DemoTable, UnwritablePathIsAnErrorNamingIt) {
  // The folder does not exist, so opening the file fails. The message must contain the full path.
  const std::string path = "/nonexistent-folder-of-demo-test/CUST.dbf";
  try {
    demo::WriteDemoTable(path, 5, 1);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// The program folder of this build holds the demo table of the usual size.
TEST(DemoTable, ProgramFolderHoldsTheDemoTable) {
  // VORPEX_DIST_DIR comes from the build. Only the type byte, record count and record length are
  // checked here.
  std::ifstream in(std::string(VORPEX_DIST_DIR) + "/CUST.dbf", std::ios::binary);
  ASSERT_TRUE(in) << "CUST.dbf missing in the program folder";
  const std::string t{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(t.size(), kHeaderLength);
  EXPECT_EQ(static_cast<unsigned char>(t[0]), 0x03);
  EXPECT_EQ(U32(t, 4), demo::kDemoRecordCount);
  EXPECT_EQ(U16(t, 10), kRecordLength);
}

}  // namespace
