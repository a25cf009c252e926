// Layout written (see formats/dbf.md; little-endian):
//   header (32): 0x03, last update YY MM DD (fixed), record count u32,
//                header length u16 (= 32 + 32 * fields + 1), record length u16,
//                16 reserved zeros, flags 0 (no index yet), code page 0x03, 2 zeros
//   descriptors (32 each): name NUL-padded to 11, type, 4 zeros, length, decimals, 14 zeros
//   0x0D, then the records (blank deletion flag, fields at fixed width), then 0x1A.
#include "demo_table.h"

#include "demo_people.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace demo {

namespace {

struct Field {
  const char* name;
  char type;
  int length;
};

constexpr std::array kFields = {
    Field{"FIRST", 'C', 20},  Field{"LAST", 'C', 20},    Field{"STREET", 'C', 30}, Field{"CITY", 'C', 30},
    Field{"STATE", 'C', 2},   Field{"ZIP", 'C', 10},     Field{"HIREDATE", 'D', 8}, Field{"MARRIED", 'L', 1},
    Field{"AGE", 'N', 2},     Field{"SALARY", 'N', 6},   Field{"NOTES", 'C', 50},
};

// The fixed "last update" date, so that every build writes the same bytes.
constexpr int kUpdateYear = 2025;
constexpr int kUpdateMonth = 1;
constexpr int kUpdateDay = 15;
constexpr char kCodePageWindowsAnsi = 0x03;

constexpr int RecordLength() {
  int length = 1;
  for (const Field& f : kFields) {
    length += f.length;
  }
  return length;
}

void PutU16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

std::string Header(std::uint32_t recordCount) {
  std::string out;
  out.push_back(0x03);
  out.push_back(static_cast<char>(kUpdateYear - 1900));
  out.push_back(static_cast<char>(kUpdateMonth));
  out.push_back(static_cast<char>(kUpdateDay));
  PutU32(out, recordCount);
  PutU16(out, 32 + 32 * kFields.size() + 1);
  PutU16(out, RecordLength());
  out.append(16, '\0');
  out.push_back(0);  // flags: no production index yet
  out.push_back(kCodePageWindowsAnsi);
  out.append(2, '\0');
  for (const Field& f : kFields) {
    std::string name(f.name);
    name.resize(11, '\0');
    out += name;
    out.push_back(f.type);
    out.append(4, '\0');
    out.push_back(static_cast<char>(f.length));
    out.push_back(0);
    out.append(14, '\0');
  }
  out.push_back(0x0D);
  return out;
}

// Character fields: left-aligned, blank-padded; numbers: right-aligned.
void PutText(std::string& record, std::string_view text, int width) {
  if (text.size() > static_cast<std::size_t>(width)) {
    throw std::logic_error("demo table: value wider than its field: " + std::string(text));
  }
  record.append(text);
  record.append(static_cast<std::size_t>(width) - text.size(), ' ');
}

void PutNumber(std::string& record, int value, int width) {
  const std::string digits = std::to_string(value);
  if (digits.size() > static_cast<std::size_t>(width)) {
    throw std::logic_error("demo table: number wider than its field: " + digits);
  }
  record.append(static_cast<std::size_t>(width) - digits.size(), ' ');
  record += digits;
}

std::string Record(const Customer& c) {
  std::string record;
  record.reserve(RecordLength());
  record.push_back(' ');
  PutText(record, c.first, 20);
  PutText(record, c.last, 20);
  PutText(record, c.street, 30);
  PutText(record, c.city, 30);
  PutText(record, c.state, 2);
  PutText(record, c.zip, 10);
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", c.hireYear, c.hireMonth, c.hireDay);
  PutText(record, date, 8);
  record.push_back(c.married ? 'T' : 'F');
  PutNumber(record, c.age, 2);
  PutNumber(record, c.salary, 6);
  PutText(record, c.notes, 50);
  return record;
}

}  // namespace

void WriteDemoTable(std::ostream& out, std::uint32_t recordCount, std::uint64_t seed) {
  const std::string header = Header(recordCount);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  DemoRandom random(seed);
  for (std::uint32_t i = 0; i < recordCount; ++i) {
    const std::string record = Record(NextCustomer(random));
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  out.put(0x1A);
  if (!out) {
    throw std::runtime_error("demo table: write failed");
  }
}

void WriteDemoTable(const std::string& path, std::uint32_t recordCount, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("demo table: cannot create " + path);
  }
  try {
    WriteDemoTable(out, recordCount, seed);
    out.flush();
    if (!out) {
      throw std::runtime_error("demo table: write failed");
    }
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(e.what()) + ": " + path);
  }
}

}  // namespace demo
