// Writes seed inputs for the fuzzers: tables and indexes made by the engine itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dbf_header.h"
#include "engine/engine.h"

namespace fs = std::filesystem;

// Builds a table by hand from the header EncodeDbfHeader gives. Each row is prefixed with a space,
// the dBASE mark of a record that is not deleted, and must already be exactly the record's field
// bytes. 0x1A ends the file.
static void writeTable(const fs::path& path, const std::vector<engine::DbfField>& fields,
                       const std::vector<std::string>& rows) {
    std::vector<uint8_t> out = engine::EncodeDbfHeader(fields, static_cast<uint32_t>(rows.size()), 0);
    for (const auto& r : rows) {
        out.push_back(' ');
        out.insert(out.end(), r.begin(), r.end());
    }
    out.push_back(0x1A);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
}

// Writes into the given folder one subfolder per fuzzer, each with SMALL and MANY seeds.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_fuzz_seeds <folder>\n";
        return 2;
    }
    fs::path root = argv[1];
    fs::path work = fs::temp_directory_path() / ("fuzz-seeds-" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::create_directories(root / "fuzz_dbf_header");
    fs::create_directories(root / "fuzz_cdx_index");
    fs::create_directories(root / "fuzz_table_open");

    engine::DbfField last{"LAST", 'C', 0, 12, 0};
    engine::DbfField first{"FIRST", 'C', 0, 4, 0};
    // The second row has a blank LAST field, so tag BYLAST also gets a key of all spaces.
    std::vector<std::string> small = {"Smith       " "Al  ", "            " "Bo  ", "Adams       " "Cy  "};
    writeTable(work / "SMALL.dbf", {last, first}, small);
    std::vector<std::string> many;
    // Since 37 and 150 share no factor, i * 37 % 150 visits each of 0..149 once but out of order
    // (i = 1 gives N37), which spreads 150 keys over several leaves.
    for (int i = 0; i < 150; ++i) {
        std::string v = "N" + std::to_string(i * 37 % 150);
        v.resize(12, ' ');
        many.push_back(v + "x   ");
    }
    writeTable(work / "MANY.dbf", {last, first}, many);

    for (const char* name : {"SMALL", "MANY"}) {
        fs::path dbf = work / (std::string(name) + ".dbf");
        // The table is opened exclusively; the index is then taken from the same folder under the
        // table's name with .cdx.
        engine::DBUSEAREA(true, "", dbf.string(), name, false, false);
        engine::ORDCREATE("", "BYLAST", "LAST", {}, false);
        engine::ORDCREATE("", "BYFIRST", "FIRST", {}, false);
        engine::DBCLOSEAREA();
        fs::copy_file(dbf, root / "fuzz_dbf_header" / (std::string(name) + ".dbf"),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(work / (std::string(name) + ".cdx"),
                      root / "fuzz_cdx_index" / (std::string(name) + ".cdx"),
                      fs::copy_options::overwrite_existing);
        // The table's length (two bytes little-endian), the table, its index.
        std::vector<char> pair(2);
        for (const fs::path& part : {dbf, work / (std::string(name) + ".cdx")}) {
            std::ifstream in(part, std::ios::binary);
            pair.insert(pair.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // The length is filled in once the table is appended: a 1000-byte table gives the
            // bytes 0xE8, 0x03.
            if (part == dbf) {
                pair[0] = static_cast<char>((pair.size() - 2) & 0xFF);
                pair[1] = static_cast<char>((pair.size() - 2) >> 8);
            }
        }
        std::ofstream(root / "fuzz_table_open" / (std::string(name) + ".pair"), std::ios::binary)
            .write(pair.data(), static_cast<std::streamsize>(pair.size()));
    }
    // Only the temporary work folder is removed; the seeds stay in root.
    fs::remove_all(work);
    return 0;
}
