// Small CUST-like tables and temporary program folders for the app tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes a dBASE III table with the character fields LAST (width 12) and FIRST
// (width 8), one record per name in `lastNames` (FIRST holds the record number).
void WriteCustTable(const std::filesystem::path& file, const std::vector<std::string>& lastNames);

// Names "N0001", "N0002", ... in descending key order, so that key order and record
// order differ: record r gets a key that sorts before record r-1.
std::vector<std::string> DescendingNames(int count);

// The table's header byte 28 (table flags).
int TableFlags(const std::filesystem::path& file);

// Runs a shell command and gives back its standard output and exit status.
struct CommandResult {
    int status;
    std::string output;
};
CommandResult RunCommand(const std::string& command);

// The recnos that `index_dump` (an independent reader of compound indexes) lists for
// tag `tag` of `cdx`, in key order; empty when the tool fails.
std::vector<long> DumpTagRecords(const std::filesystem::path& cdx, const std::string& tag);

}  // namespace app_test
