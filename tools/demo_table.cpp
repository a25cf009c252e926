// The table's header comes from the engine's encoder (formats/dbf.md): type 0x03, the
// fixed date below, flags 0 (no index yet), code page 0x03. Each record is a blank
// deletion flag and the fields at fixed width; 0x1A ends the file.
#include "demo_table.h"

#include "demo_people.h"
#include "engine/dbf_header.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace demo {

namespace {

// kFields describes the header's descriptors. Record must write the same fields in the same order
// and widths.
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

// The fixed "last update" date (2025-01-15), so that every build writes the same
// bytes, and the Windows ANSI code page mark.
constexpr engine::DbfStamp kStamp{125, 1, 15, 0x03};

// 1 for the deletion flag plus the field widths gives 180. It is used only to reserve the record
// string.
constexpr int RecordLength() {
  int length = 1;
  for (const Field& f : kFields) {
    length += f.length;
  }
  return length;
}

std::string Header(std::uint32_t recordCount) {
  std::vector<engine::DbfField> fields;
  for (const Field& f : kFields) {
    engine::DbfField field;
    field.name = f.name;
    field.type = f.type;
    // The narrowing is exact because every width is at most 50.
    field.length = static_cast<std::uint8_t>(f.length);
    fields.push_back(field);
  }
  // recordCount goes into the header, so it must equal the number of records the caller writes.
  const std::vector<std::uint8_t> bytes = engine::EncodeDbfHeader(fields, recordCount, 0, kStamp);
  return std::string(bytes.begin(), bytes.end());
}

// Character fields: left-aligned, blank-padded; numbers: right-aligned.
void PutText(std::string& record, std::string_view text, int width) {
  // Throws std::logic_error rather than truncating. The path overload catches only
  // std::runtime_error, so this error reaches its caller without the path added.
  if (text.size() > static_cast<std::size_t>(width)) {
    throw std::logic_error("demo table: value wider than its field: " + std::string(text));
  }
  record.append(text);
  record.append(static_cast<std::size_t>(width) - text.size(), ' ');
}

void PutNumber(std::string& record, int value, int width) {
  // Right-aligned with leading blanks, so an age of 7 becomes " 7".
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
  // The blank deletion flag marks the record as not deleted.
  record.push_back(' ');
  PutText(record, c.first, 20);
  PutText(record, c.last, 20);
  PutText(record, c.street, 30);
  PutText(record, c.city, 30);
  PutText(record, c.state, 2);
  PutText(record, c.zip, 10);
  char date[16];
  // Year, month and day go in as eight zero-padded digits, so month 3 becomes "03".
  std::snprintf(date, sizeof date, "%04d%02d%02d", c.hireYear, c.hireMonth, c.hireDay);
  PutText(record, date, 8);
  record.push_back(c.married ? 'T' : 'F');
  PutNumber(record, c.age, 2);
  PutNumber(record, c.salary, 6);
  PutText(record, c.notes, 50);
  return record;
}

}  // namespace

// With recordCount 0, only the header and the 0x1A are written. The stream's state is checked once
// after all writes, so a failure anywhere is reported there.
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
  // trunc replaces any existing file at `path`.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("demo table: cannot create " + path);
  }
  try {
    WriteDemoTable(out, recordCount, seed);
    // The flush pushes buffered bytes out now, so a failed write is detected here instead of being
    // lost when the stream closes.
    out.flush();
    if (!out) {
      throw std::runtime_error("demo table: write failed");
    }
  } catch (const std::runtime_error& e) {
    // The path is appended to the message, for example "demo table: write failed: /x/CUST.dbf".
    throw std::runtime_error(std::string(e.what()) + ": " + path);
  }
}

}  // namespace demo
