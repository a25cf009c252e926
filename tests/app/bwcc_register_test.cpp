// BWCCREGISTER: the export's result passed back, the cases without a value, the one
// warning when the library does not load, and which load it uses and releases.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app/bwcc_register.h"
#include "kit/library.h"
#include "kit/resources.h"
#include "tests/support/app_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BoxAnswerer;

// The stand-in made the resource module as start-up makes VORBTN.dll current; gives
// the kit's handle of that load.
long LoadAsResources(const std::string& library, const std::string& file) {
    fs::create_directories(fs::path(file).parent_path());
    fs::copy_file(library, file, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(kit::SETRESOURCES(file));
    const long handle = kit::LOADLIBRARY(file);  // the same load, shared
    kit::FREELIBRARY(handle);
    return handle;
}

TEST(BwccRegister, NoLibraryShowsOneAlertAndGivesNoValue) {
    app_test::EnsureApplication();
    BoxAnswerer answerer({"OK"});
    EXPECT_EQ(app::BWCCREGISTER(5), std::nullopt);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Alert");
    EXPECT_EQ(answerer.seen()[0].text, "Error code: 0 loading Vorbtn.DLL");
    EXPECT_EQ(answerer.seen()[0].icon, "warning");
    EXPECT_EQ(answerer.seen()[0].buttons, std::vector<std::string>{"OK"});
}

TEST(BwccRegister, ExportResultComesBackWhileTheResourceLibraryStaysLoaded) {
    app_test::EnsureApplication();
    engine_test::TempDir dir;
    const std::string file = dir.file("IMAGES/VORBTN.dll");
    const long handle = LoadAsResources(APP_TEST_VORBTN, file);
    BoxAnswerer answerer({});

    // The stand-in's export gives back the complement of its argument.
    struct Case {
        int32_t argument;
        int32_t result;
    };
    for (const Case& c : {Case{5, -6}, Case{-1, 0}, Case{0, -1}, Case{INT32_MIN, INT32_MAX}}) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(app::BWCCREGISTER(c.argument), std::optional<int32_t>(c.result));
    }
    EXPECT_EQ(app::BWCCREGISTER(), std::optional<int32_t>(-1));  // no argument: 0 is passed
    EXPECT_TRUE(answerer.seen().empty());

    // Each call released only its own load: the resource library is still the one
    // loaded, and goes once start-up's load is released.
    EXPECT_EQ(kit::LibraryFileName(handle), file);
    kit::FREERESOURCES();
    EXPECT_EQ(kit::LibraryFileName(handle), "");
}

TEST(BwccRegister, LibraryWithoutTheExportGivesNoValueAndNoMessage) {
    app_test::EnsureApplication();
    engine_test::TempDir dir;
    const std::string file = dir.file("IMAGES/VORBTN.dll");
    const long handle = LoadAsResources(APP_TEST_VORBTN_NOREG, file);
    BoxAnswerer answerer({});
    EXPECT_EQ(app::BWCCREGISTER(5), std::nullopt);
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_EQ(kit::LibraryFileName(handle), file);
    kit::FREERESOURCES();
    EXPECT_EQ(kit::LibraryFileName(handle), "");
}

// The child: one call with nothing loaded, as the program would make it from its own
// folder; prints the result and whether the library is still loaded afterwards.
TEST(BwccRegisterChild, DISABLED_CallOnce) {
    app_test::EnsureApplication();
    BoxAnswerer answerer({"OK"});
    answerer.setEcho(true);
    const std::optional<int32_t> result = app::BWCCREGISTER(41);
    const char* lib = std::getenv("APP_TEST_LIBRARY");
    const bool loaded = lib != nullptr && dlopen(lib, RTLD_NOW | RTLD_NOLOAD) != nullptr;
    std::printf("[result] %s; loaded=%d\n", result ? std::to_string(*result).c_str() : "none",
                loaded ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

std::string Line(const std::string& output, const std::string& prefix) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(BwccRegister, WithNothingLoadedTheProgramFolderIsSearchedNeverTheWorkingFolder) {
    struct Case {
        const char* name;
        bool inProgramFolder;  // else only in the working folder
        const char* result;
        bool warned;
    };
    for (const Case& c : {Case{"beside the program", true, "[result] -42; loaded=0", false},
                          Case{"only in the working folder", false, "[result] none; loaded=0", true}}) {
        SCOPED_TRACE(c.name);
        engine_test::TempDir dir;
        const std::string prog = dir.file("Prog/");
        const std::string cwd = dir.file("cwd/");
        fs::create_directories(prog);
        fs::create_directories(cwd);
        fs::copy_file("/proc/self/exe", prog + "app_tests");
        // Another case than the name asked for, as a Windows folder would allow.
        const std::string lib = (c.inProgramFolder ? prog : cwd) + "VORBTN.dll";
        fs::copy_file(APP_TEST_VORBTN, lib);

        const auto r = testsupport::RunChild(
            {prog + "app_tests", "--gtest_filter=BwccRegisterChild.DISABLED_CallOnce",
             "--gtest_also_run_disabled_tests"},
            {"QT_QPA_PLATFORM=offscreen", "APP_TEST_LIBRARY=" + lib}, cwd, 30000);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Line(r.output, "[result] "), c.result) << r.output;
        const std::string box = Line(r.output, "[box] ");
        if (c.warned) {
            EXPECT_NE(box.find("title=Alert;"), std::string::npos) << box;
            EXPECT_NE(box.find("text=Error code: 0 loading Vorbtn.DLL"), std::string::npos) << box;
        } else {
            EXPECT_EQ(box, "") << r.output;
        }
    }
}

}  // namespace
