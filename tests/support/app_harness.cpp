/*
 * Helpers for tests of the app layer: a process-wide `QApplication`, a resource library installed
 * in the kit whose exported log is read back, a byte reader for a table header, and a reader of
 * tag order through an outside tool. `FrameLog` holds its own `dlopen` reference beside the kit's
 * for as long as it lives. It must be destroyed before another one is built.
 */
#include "tests/support/app_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/resources.h"
#include "tests/support/engine_fixtures.h"

namespace app_test {

namespace fs = std::filesystem;

void EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        // These are statics because `QApplication` keeps referring to `argc` and `argv` after
        // construction.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives until the process ends
    }
}

FrameLog::FrameLog(const std::string& library, const std::string& file) {
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(library, file, fs::copy_options::overwrite_existing);
    kit::SETRESOURCES(file);
    // The kit has loaded it; this finds the same copy without loading it again.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle_ == nullptr) {
        ADD_FAILURE() << "the stand-in resource library did not load: " << file;
    }
}

// Drops this object's own reference first, then the kit releases its module.
FrameLog::~FrameLog() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
    kit::FREERESOURCES();
}

std::vector<std::string> FrameLog::lookups() const {
    std::vector<std::string> names;
    if (handle_ == nullptr) {
        return names;
    }
    auto text = reinterpret_cast<const char* (*)()>(dlsym(handle_, "app_test_lookups"));
    // The exported function returns one bitmap name per line.
    std::istringstream lines(text());
    std::string line;
    while (std::getline(lines, line)) {
        names.push_back(line);
    }
    return names;
}

void FrameLog::clear() {
    if (handle_ != nullptr) {
        reinterpret_cast<void (*)()>(dlsym(handle_, "app_test_clear_lookups"))();
    }
}

// For a missing or short file, `get` fails and `c` stays 0, so the result is 0.
int TableFlags(const std::string& dbf) {
    std::ifstream in(dbf, std::ios::binary);
    in.seekg(28);
    char c = 0;
    in.get(c);
    return static_cast<unsigned char>(c);
}

std::vector<long> DumpTagRecords(const std::string& cdx, const std::string& tag, bool* ok) {
    const auto [status, output] =
        engine_test::RunCommand("/usr/bin/index_dump --type char '" + cdx + "' " + tag + " 2>&1");
    std::vector<long> recnos;
    *ok = status == 0;
    std::istringstream lines(output);
    std::string line;
    // When the tool fails, `ok` is false and the loop never runs, giving an empty list. For a line
    // such as "ABC 17" the result is 17; lines without a blank are skipped.
    while (*ok && std::getline(lines, line)) {
        // "key recno": the record number is the last word.
        const auto blank = line.find_last_of(' ');
        if (blank != std::string::npos) {
            recnos.push_back(std::strtol(line.c_str() + blank + 1, nullptr, 10));
        }
    }
    return recnos;
}

void CopyTree(const std::string& from, const std::string& to) {
    // With `overwrite_existing`, copying onto an existing tree replaces files with the same name.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace app_test
