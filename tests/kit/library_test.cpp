// Loading libraries by name as the program does: handles, sharing a module found again
// under another case, the program folder first and never the working folder, exports,
// and a library file cut short refused before the loader maps it.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "kit/library.h"
#include "kit/resources.h"
#include "kit/runtime.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

#ifdef VORPEX_KIT_TESTLIB
namespace {
namespace fs = std::filesystem;

const std::string kModule = VORPEX_KIT_TESTLIB;  // <test binary folder>/TestMod.DLL

// Whether the dynamic loader still holds the file (asks without loading it).
bool loaderHolds(const std::string& path) {
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (dl) dlclose(dl);
    return dl != nullptr;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(Library, FindsModulesWhateverTheCaseOfTheirName) {
    const std::string folder = fs::path(kModule).parent_path().string() + "/";
    // A bare name is looked for in the program folder (the test binary's); a path is
    // taken where it points, an upper-cased program folder included.
    for (const std::string& name : {std::string("testmod.dll"), std::string("TESTMOD.DLL"),
                                    std::string("TestMod.DLL"), folder + "tESTmOD.dLL",
                                    upper(folder) + "TESTMOD.DLL"}) {
        SCOPED_TRACE(name);
        const long handle = kit::LOADLIBRARY(name);
        EXPECT_GT(handle, 32);
        EXPECT_EQ(kit::LibraryFileName(handle), kModule);
        EXPECT_TRUE(kit::FREELIBRARY(handle));
        EXPECT_FALSE(loaderHolds(kModule));
    }
}

TEST(Library, SecondLoadUnderAnotherCaseSharesTheModule) {
    const long first = kit::LOADLIBRARY(kModule);
    ASSERT_GT(first, 32);
    const long second = kit::LOADLIBRARY("Vorbtn-not-this-one.dll");  // unrelated: fails
    EXPECT_EQ(second, 0);
    const long shared = kit::LOADLIBRARY("TESTMOD.dll");
    EXPECT_EQ(shared, first);

    EXPECT_TRUE(kit::FREELIBRARY(shared));
    EXPECT_TRUE(loaderHolds(kModule)) << "one release of two loads must leave it loaded";
    const auto call = kit::GETPROCADD(first, "BWCCRegister");
    EXPECT_EQ(kit::FWCALLDLL(call, 41), ~41);

    EXPECT_TRUE(kit::FREELIBRARY(first));
    EXPECT_FALSE(loaderHolds(kModule));
    EXPECT_FALSE(kit::FREELIBRARY(first)) << "a released handle is no longer valid";
}

TEST(Library, CallsTheRegistrationExportWithOneInteger) {
    const long handle = kit::LOADLIBRARY("Testmod.DLL");
    ASSERT_GT(handle, 32);
    const auto call = kit::GETPROCADD(handle, "BWCCRegister", true, kit::kDllInt32,
                                      {kit::kDllInt32Param});
    ASSERT_NE(call.address, nullptr);
    struct Case {
        int32_t in, out;
    };
    for (const Case& c : {Case{0, -1}, Case{5, -6}, Case{-1, 0}, Case{INT32_MIN, INT32_MAX}}) {
        const auto result = kit::FWCALLDLL(call, c.in);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.out) << c.in;
    }
    kit::FREELIBRARY(handle);
}

TEST(Library, MissingExportGivesNullAddressAndNoCall) {
    const long handle = kit::LOADLIBRARY(kModule);
    ASSERT_GT(handle, 32);
    for (const char* name : {"NoSuchExport", "bwccregister", ""}) {
        const auto call = kit::GETPROCADD(handle, name);
        EXPECT_EQ(call.address, nullptr) << name;
        EXPECT_FALSE(kit::FWCALLDLL(call, 7).has_value()) << name;
    }
    EXPECT_EQ(kit::GETPROCADD(9999, "BWCCRegister").address, nullptr) << "unknown handle";
    kit::FREELIBRARY(handle);
}

TEST(Library, RefusesToCallAnExportDescribedWithOtherKinds) {
    const long handle = kit::LOADLIBRARY(kModule);
    ASSERT_GT(handle, 32);
    const auto call = kit::GETPROCADD(handle, "BWCCRegister", true, kit::kDllInt32, {7, 7});
    EXPECT_THROW(kit::FWCALLDLL(call, 1), std::invalid_argument);
    kit::FREELIBRARY(handle);
}

TEST(Library, NeverLooksInTheWorkingFolder) {
    const fs::path work = fs::temp_directory_path() / ("kit_lib_cwd_" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::copy_file(kModule, work / "CwdOnly.dll", fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    EXPECT_EQ(kit::LOADLIBRARY("CwdOnly.dll"), 0);
    EXPECT_EQ(kit::LOADLIBRARY("cwdonly.DLL"), 0);
    // Named with a folder, it is taken where it points.
    const long handle = kit::LOADLIBRARY("./CWDONLY.dll");
    EXPECT_GT(handle, 32);
    kit::FREELIBRARY(handle);
    fs::current_path(before);
    fs::remove_all(work);
}

TEST(Library, MissingOrUnloadableFilesGiveZero) {
    const fs::path work = fs::temp_directory_path() / ("kit_lib_bad_" + std::to_string(getpid()));
    fs::create_directories(work);
    { std::FILE* f = std::fopen((work / "Text.dll").c_str(), "w"); std::fputs("not ELF", f); std::fclose(f); }
    EXPECT_EQ(kit::LOADLIBRARY((work / "Text.dll").string()), 0);
    EXPECT_EQ(kit::LOADLIBRARY((work / "Absent.dll").string()), 0);
    EXPECT_EQ(kit::LOADLIBRARY("Absent-Library.DLL"), 0);
    EXPECT_EQ(kit::LOADLIBRARY(""), 0);
    fs::remove_all(work);
}

// Loads the file the parent names through LOADLIBRARY and SETRESOURCES and prints what
// each gave: a library cut short may kill the process that maps it.
TEST(LibraryChild, DISABLED_LoadTheNamedFile) {
    const char* file = std::getenv("KIT_LIB_FILE");
    if (!file) std::_Exit(3);
    std::printf("LOADLIBRARY=%ld\n", kit::LOADLIBRARY(file));
    std::fflush(stdout);
    std::printf("SETRESOURCES=%d\n", kit::SETRESOURCES(file));
    std::fflush(stdout);
    std::_Exit(0);
}

TEST(Library, AFileCutShortCannotBeLoadedAndHarmsNothing) {
    const std::vector<uint8_t> whole = engine_test::ReadFileBytes(std::string(VORPEX_DIST_DIR) + "/IMAGES/VORBTN.dll");
    ASSERT_GT(whole.size(), 200000u);
    engine_test::TempDir dir;
    const std::string copy = dir.file("Whole.dll");
    engine_test::WriteFileBytes(copy, whole);
    const long handle = kit::LOADLIBRARY(copy);
    EXPECT_GT(handle, 32) << "the whole file loads";
    kit::FREELIBRARY(handle);
    // Cut in its headers; in its segments, which the loader would map past the end of
    // the file (a bus error at the first touch); in the section headers at its end,
    // which the loader does not read (it would load the rest).
    for (const size_t size : {size_t{0}, size_t{63}, size_t{64}, size_t{1000}, size_t{4096}, size_t{100000},
                              whole.size() / 2, whole.size() - 4096, whole.size() - 1}) {
        SCOPED_TRACE(size);
        const std::string file = dir.file("Cut" + std::to_string(size) + ".dll");
        engine_test::WriteFileBytes(file, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        const auto r = testsupport::RunTestInChild("LibraryChild.DISABLED_LoadTheNamedFile", {"KIT_LIB_FILE=" + file});
        EXPECT_EQ(r.signal, 0) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("LOADLIBRARY=0\nSETRESOURCES=0\n"), std::string::npos) << r.output;
    }
}

}  // namespace
#else
TEST(Library, NeedsTheTestLibrary) {
    GTEST_SKIP() << "kit_testlib is not built: include tests/kit_testlib.cmake";
}
#endif
