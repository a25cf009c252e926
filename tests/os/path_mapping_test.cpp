// How a path the program built maps to a file on disk: the program folder's own text
// (upper case) carried back to the real folder, names below it matched ignoring case.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/path_mapping.h"
#include "os/program_folder.h"
#include "tests/support/engine_fixtures.h"

namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) { engine_test::WriteFileBytes(path, {1}); }

TEST(PathMapping, ProgramFolderTextGoesToTheRealFolderAndNamesMatchBelowIt) {
    engine_test::TempDir dir;
    const std::string top = dir.path() + "/";
    const std::string real = top + "twin/abc/";
    for (const char* folder : {"twin/abc/Images", "twin/ABC/IMAGES", "twin/aBc"})
        fs::create_directories(top + folder);
    touch(real + "cust.DBF");
    touch(real + "Images/Col_1.bmp");
    touch(real + "Two.txt");
    touch(real + "two.TXT");
    touch(top + "twin/ABC/CUST.dbf");
    const std::string upper = os::UpperAscii(real);

    struct Case {
        std::string given, expected;
    };
    const std::vector<Case> cases = {
        {upper + "CUST.dbf", real + "cust.DBF"},                  // the twin's exact name is not taken
        {real + "CUST.DBF", real + "cust.DBF"},                   // the real bytes work too
        {upper + "IMAGES/COL_1.BMP", real + "Images/Col_1.bmp"},  // folders below are matched
        {upper + "CUST.cdx", real + "CUST.cdx"},                  // missing: as given, to create
        {upper + "NOPE/CUST.dbf", real + "NOPE/CUST.dbf"},
        {upper + "TWO.TXT", real + "TWO.TXT"},                    // ambiguous: reads as missing
        {upper + "Two.txt", real + "Two.txt"},                    // an exact name is no ambiguity
        {upper, real},
    };
    for (const Case& c : cases) EXPECT_EQ(os::MapPath(c.given, real), c.expected) << c.given;
}

TEST(PathMapping, FileExistsForRegularFilesOnlyAndNeverForAnAmbiguousName) {
    engine_test::TempDir dir;
    fs::create_directories(dir.path() + "/sub");
    touch(dir.path() + "/Mixed.Txt");
    touch(dir.path() + "/twin.txt");
    touch(dir.path() + "/TWIN.txt");
    EXPECT_TRUE(os::FileExists(dir.path() + "/mixed.txt"));
    EXPECT_FALSE(os::FileExists(dir.path() + "/sub"));
    EXPECT_FALSE(os::FileExists(dir.path() + "/Twin.txt"));
    EXPECT_TRUE(os::FileExists(dir.path() + "/twin.txt"));
    EXPECT_FALSE(os::FileExists(""));
    EXPECT_TRUE(os::FileExists(os::UpperAscii(os::ProgramFile())));  // the program folder's text
}

}  // namespace
