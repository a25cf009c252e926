// MAIN from process start to end, in a child process that runs as the program would
// from a copy of the program folder: a copy of this test binary sits where the
// executable would, so that MAIN finds the table, the images and the library beside it.
// The child answers every box (and the main dialog) from a list and echoes what it saw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/program.h"
#include "engine/engine.h"
#include "kit/runtime.h"
#include "os/ascii.h"
#include "tests/support/app_harness.h"
#include "tests/support/app_program_folder.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

namespace {

namespace fs = std::filesystem;
using app_test::Boxes;
using app_test::Has;
using app_test::ProgramFolder;
using testsupport::BoxAnswerer;

// The child: the program as app/main.cpp runs it, with every box
// answered from APP_TEST_ANSWERS (comma-separated).
TEST(MainChild, DISABLED_RunProgram) {
    // APP_TEST_ANSWERS is read as a comma-separated list, so "&No,&Quit" gives two answers for the
    // first two boxes; if it is unset, the list is empty.
    std::vector<std::string> answers;
    std::istringstream list(std::getenv("APP_TEST_ANSWERS") ? std::getenv("APP_TEST_ANSWERS") : "");
    for (std::string a; std::getline(list, a, ',');) {
        answers.push_back(a);
    }
    // The application has to exist before the answerer and before any box that RunProgram may
    // open.
    app_test::EnsureApplication();
    BoxAnswerer answerer(answers);
    // With echo on, each box the child sees is written to its output, which is how the parent
    // learns what was shown.
    answerer.setEcho(true);
    // argv entries are plain char pointers, so the name sits in a writable array rather than in a
    // string literal.
    char name[] = "vorpex";
    char* argv[] = {name, nullptr};
    const int code = app::RunProgram(1, argv);
    // std::_Exit skips stdio flushing, so stdout is flushed first; otherwise the echoed boxes
    // could be lost before the parent reads them.
    std::fflush(stdout);
    // Ending here skips the test framework's own reporting, so the child's exit code is exactly
    // the one RunProgram returned.
    std::_Exit(code);
}

// Names count down from NAME1000, so Names(3) gives NAME1000, NAME999, NAME998 in falling order.
std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back("NAME" + std::to_string(1000 - i));
    }
    return names;
}

// "<Esc>" answers the main dialog itself, so exactly one box is expected, and the run still leaves
// a tag with one key per record.
TEST(MainRun, NormalStartBuildsTheTagAndEndsWithZero) {
    ProgramFolder f;
    engine_test::WriteLastTable(f.prog(), "CUST.dbf", Names(40), 12);
    const auto r = f.Run("<Esc>");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto boxes = Boxes(r.output);
    ASSERT_EQ(boxes.size(), 1u) << r.output;
    EXPECT_TRUE(Has(boxes[0], "title=Merquel Release 3.1;"));
    EXPECT_EQ(engine_test::ReadTagKeys(f.prog() + "CUST.cdx", "CUST1").size(), 40u);
    EXPECT_EQ(app_test::TableFlags(f.prog() + "CUST.dbf") & 1, 1);
    EXPECT_FALSE(fs::exists(f.cwd() + "/error.log"));
}

// No table is written, so the only box is the missing-file warning, and its single "OK" answer
// lets the program end without creating an index.
TEST(MainRun, MissingTableWarnsWithTheUpperCaseFolderAndEndsWithZero) {
    ProgramFolder f;
    const auto r = f.Run("OK");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto boxes = Boxes(r.output);
    ASSERT_EQ(boxes.size(), 1u) << r.output;
    EXPECT_TRUE(Has(boxes[0], "title=Attention !;"));
    EXPECT_TRUE(Has(boxes[0], "text=File -> " + os::UpperAscii(f.prog()) + "CUST.dbf is missing !")) << boxes[0];
    EXPECT_FALSE(fs::exists(f.prog() + "CUST.cdx"));
}

// Each pass uses a fresh folder, and both choices in the alias-error box are expected to end with
// code 1.
TEST(MainRun, TableHeldExclusiveThenNoEndsInTheAliasErrorWithOne) {
    for (const char* choice : {"&Quit", "&Retry"}) {
        SCOPED_TRACE(choice);
        ProgramFolder f;
        const std::string dbf = engine_test::WriteLastTable(f.prog(), "CUST.dbf", Names(5), 12);
        engine::RDDSETDEFAULT("DBFCDX");
        // The shared flag is false here, so this open holds the table while the child tries to
        // open it.
        ASSERT_TRUE(engine::DBUSEAREA(true, "", dbf, "HELD", false, false));  // another user

        // "&No" answers the network-error box, and the loop's choice answers the alias error that
        // follows.
        const auto r = f.Run(std::string("&No,") + choice);
        // The hold is released before the first ASSERT, so a failing check cannot leave the table
        // open for the next pass.
        engine::DBCLOSEALL();
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const auto boxes = Boxes(r.output);
        ASSERT_EQ(boxes.size(), 2u) << r.output;
        EXPECT_TRUE(Has(boxes[0], "title=Network-error -> " + kit::WNETGETUSER() + " !;")) << boxes[0];
        EXPECT_TRUE(Has(boxes[1], "Alias does not exist")) << boxes[1];
        EXPECT_TRUE(Has(boxes[1], "DBSELECTAREA CUST")) << boxes[1];
        EXPECT_TRUE(Has(boxes[1], "buttons=&Retry|&Quit;")) << boxes[1];
        ASSERT_TRUE(fs::exists(f.cwd() + "/error.log"));
        const auto log = engine_test::ReadFileBytes(f.cwd() + "/error.log");
        const std::string report(log.begin(), log.end());
        EXPECT_TRUE(Has(report, "Alias does not exist")) << report;
        EXPECT_TRUE(Has(report, "CUST")) << report;
        EXPECT_FALSE(fs::exists(f.prog() + "CUST.cdx"));
    }
}

// An empty table still reaches the main dialog and produces a tag with no keys.
TEST(MainRun, EmptyTableRunsWithAnEmptyTag) {
    ProgramFolder f;
    engine_test::WriteLastTable(f.prog(), "CUST.dbf", {}, 12);
    const auto r = f.Run("<Esc>");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Boxes(r.output).size(), 1u) << r.output;
    EXPECT_TRUE(engine_test::ReadTagKeys(f.prog() + "CUST.cdx", "CUST1").empty());
}

// Without the resource library, the main dialog is still the only box and the build still covers
// all three records.
TEST(MainRun, MissingResourceLibraryShowsNoMessage) {
    ProgramFolder f;
    engine_test::WriteLastTable(f.prog(), "CUST.dbf", Names(3), 12);
    fs::remove(f.prog() + "IMAGES/VORBTN.dll");
    const auto r = f.Run("<Esc>");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto boxes = Boxes(r.output);
    ASSERT_EQ(boxes.size(), 1u) << r.output;  // only the main dialog
    EXPECT_TRUE(Has(boxes[0], "title=Merquel Release 3.1;"));
    EXPECT_EQ(engine_test::ReadTagKeys(f.prog() + "CUST.cdx", "CUST1").size(), 3u);
}

TEST(MainRun, DamagedFilesEndInTheErrorDialogAndAreLeftAsTheyWere) {
    struct Case {
        const char* name;
        bool damageIndex;  // else the table
    };
    for (const Case& c : {Case{"damaged table", false}, Case{"damaged index", true}}) {
        SCOPED_TRACE(c.name);
        ProgramFolder f;
        const std::string dbf = engine_test::WriteLastTable(f.prog(), "CUST.dbf", Names(5), 12);
        std::vector<uint8_t> garbage(1024, 0xA5);
        if (c.damageIndex) {
            std::vector<uint8_t> table = engine_test::ReadFileBytes(dbf);
            table[28] |= 1;  // the header says the index exists
            engine_test::WriteFileBytes(dbf, table);
            engine_test::WriteFileBytes(f.prog() + "CUST.cdx", garbage);
        } else {
            std::vector<uint8_t> table = engine_test::ReadFileBytes(dbf);
            // Bytes 8 and 9 together make the 16-bit header length, low byte first, which is 5
            // here.
            table[8] = 0x05;  // a header length that cannot hold the field list
            table[9] = 0x00;
            engine_test::WriteFileBytes(dbf, table);
        }
        // The bytes are saved after the damage, so the check below shows that the failed run wrote
        // nothing to the table.
        const auto dbfBefore = engine_test::ReadFileBytes(dbf);

        const auto r = f.Run("&Quit");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const auto boxes = Boxes(r.output);
        ASSERT_GE(boxes.size(), 1u) << r.output;
        // The error dialog is the last box, and the "&Quit" answer is what ends the child with
        // code 1.
        EXPECT_TRUE(Has(boxes.back(), "answer=&Quit")) << boxes.back();
        EXPECT_TRUE(fs::exists(f.cwd() + "/error.log"));
        EXPECT_EQ(engine_test::ReadFileBytes(dbf), dbfBefore);
        if (c.damageIndex) {
            EXPECT_EQ(engine_test::ReadFileBytes(f.prog() + "CUST.cdx"), garbage);
        } else {
            EXPECT_FALSE(fs::exists(f.prog() + "CUST.cdx"));
        }
    }
}

}  // namespace
