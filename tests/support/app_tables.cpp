/*
 * Builds tables for the app tests and reads back what the program wrote. `TempFolder` owns a
 * unique temporary folder for its lifetime. `WriteCustTable` writes a two-field character table
 * with one record per given last name; `DescendingNames` supplies names whose order is the reverse
 * of the record order. `RunCommand` runs a shell command and collects its output, and
 * `DumpTagRecords` uses it to list an index tag's record numbers in key order.
 */
#include "tests/support/app_tables.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace app_test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    // `mkdtemp` replaces the `XXXXXX` in the buffer in place, which gives the unique name kept in
    // `path_`.
    std::string templ = (fs::temp_directory_path() / "vorpex-app-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = templ;
}

TempFolder::~TempFolder() {
    // The `error_code` form keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

void PutLe16(std::string& out, size_t at, unsigned v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(std::string& out, size_t at, unsigned long v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Cuts `text` to `width` and then pads with blanks, e.g. ("ABC", 5) gives "ABC  ".
std::string Padded(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

}  // namespace

void WriteCustTable(const fs::path& file, const std::vector<std::string>& lastNames) {
    struct Field {
        const char* name;
        unsigned width;
    };
    const Field fields[] = {{"LAST", 12}, {"FIRST", 8}};
    // A 32-byte header, one 32-byte descriptor per field and a terminator byte make 97. A record
    // is a one-byte deletion flag plus 12 and 8, which is 21.
    const unsigned headerLength = 32 + 32 * 2 + 1;
    const unsigned recordLength = 1 + 12 + 8;

    std::string header(headerLength, '\0');
    header[0] = 0x03;
    header[1] = 124;  // 2024-01-01
    header[2] = 1;
    header[3] = 1;
    PutLe32(header, 4, lastNames.size());
    PutLe16(header, 8, headerLength);
    PutLe16(header, 10, recordLength);
    size_t at = 32;
    // Each descriptor holds the name from byte 0, the type at byte 11 and the width at byte 16.
    for (const Field& f : fields) {
        std::string name(f.name);
        for (size_t i = 0; i < name.size(); ++i) {
            header[at + i] = name[i];
        }
        header[at + 11] = 'C';
        header[at + 16] = static_cast<char>(f.width);
        at += 32;
    }
    // `0x0D` ends the list of field descriptors.
    header[at] = 0x0D;

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << header;
    for (size_t r = 0; r < lastNames.size(); ++r) {
        // A blank flag marks the record as not deleted, and FIRST holds the record number as text,
        // so each record is identifiable.
        out << ' ' << Padded(lastNames[r], 12) << Padded(std::to_string(r + 1), 8);
    }
    // `0x1A` ends the file.
    out << '\x1A';
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// With count 3 this gives N0003, N0002, N0001. The zero padding makes text order match number
// order, so the names sort in the reverse of record order. A count of zero or less gives an empty
// list.
std::vector<std::string> DescendingNames(int count) {
    std::vector<std::string> names;
    for (int i = count; i >= 1; --i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "N%04d", i);
        names.push_back(buf);
    }
    return names;
}

int TableFlags(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(28);
    char c = 0;
    in.get(c);
    return static_cast<unsigned char>(c);
}

CommandResult RunCommand(const std::string& command) {
    // The status stays -1 when `popen` fails or when the command does not exit normally.
    CommandResult result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buf{};
    size_t n = 0;
    // Reads until end of output, so the result holds everything the command printed.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        result.output.append(buf.data(), n);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<long> DumpTagRecords(const fs::path& cdx, const std::string& tag) {
    const CommandResult r = RunCommand("/usr/bin/index_dump '" + cdx.string() + "' " + tag + " 2>&1");
    std::vector<long> recnos;
    // A failing tool gives the same empty list as an empty tag.
    if (r.status != 0) {
        return recnos;
    }
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        // "key recno": the record number is the last word.
        const auto blank = line.find_last_of(' ');
        if (blank == std::string::npos) {
            continue;
        }
        recnos.push_back(std::strtol(line.c_str() + blank + 1, nullptr, 10));
    }
    return recnos;
}

}  // namespace app_test
