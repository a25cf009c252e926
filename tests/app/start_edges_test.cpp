// The program's start on layouts that users really have: a sibling folder whose name
// differs from the program folder's only in case, a folder above it that others may pass
// through but not list, a resource library cut short, a table on a read-only file
// system, no display. Each runs the real start in a child process and checks what the
// user sees, the exit code and which files changed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "os/program_folder.h"
#include "tests/support/app_program_folder.h"
#include "tests/support/engine_fixtures.h"

namespace {

namespace fs = std::filesystem;
using app_test::Boxes;
using app_test::Has;
using app_test::ProgramFolder;
using Bytes = std::vector<uint8_t>;

const std::vector<std::string> kNames = {"SMITH", "JONES", "ADAMS", "BROWN", "CLARK"};
const char* const kDialog = "title=Merquel Release 3.1;";

// Every file below `folder` (path relative to it) with its bytes, leaving out the
// program copy and the images, which no start changes.
std::map<std::string, Bytes> FilesBelow(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(e.path(), folder).string();
        if (!e.is_regular_file() || e.path().filename() == "app_tests" || Has(rel, "IMAGES/"))
            continue;
        files[rel] = engine_test::ReadFileBytes(e.path().string());
    }
    return files;
}

// Fails unless exactly the files `changed` (relative to `folder`) differ between the
// two pictures of it, new files included.
void ExpectOnlyChanged(const std::map<std::string, Bytes>& before,
                       const std::map<std::string, Bytes>& after,
                       const std::vector<std::string>& changed) {
    std::vector<std::string> differing;
    for (const auto& [name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != bytes) differing.push_back(name);
    }
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) differing.push_back(name + " (gone)");
    std::vector<std::string> wanted = changed;
    std::sort(wanted.begin(), wanted.end());
    std::sort(differing.begin(), differing.end());
    EXPECT_EQ(differing, wanted);
}

// A start that reaches the main dialog: exit 0, no other window, the tag over every record.
void ExpectNormalStart(const testsupport::ChildResult& r, const std::string& cdx) {
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.signal, 0) << r.output;
    const auto boxes = Boxes(r.output);
    ASSERT_EQ(boxes.size(), 1u) << r.output;
    EXPECT_TRUE(Has(boxes[0], kDialog)) << boxes[0];
    EXPECT_EQ(engine_test::ReadTagKeys(cdx, "CUST1").size(), kNames.size());
}

std::string Upper(const std::string& s) { return os::UpperAscii(s); }

TEST(StartFolders, FoldersThatDifferOnlyInCaseKeepTheirOwnFiles) {
    struct Case {
        const char* name;
        const char* program;  // the program folder, below the temporary folder
        const char* sibling;  // a folder beside it, its name equal ignoring case; may be empty
        std::vector<std::string> ownTables;  // tables written in the program folder
        bool starts;                         // else the missing-table warning
    };
    const std::vector<Case> cases = {
        {"twin in upper case, program's own table", "twin/abc", "twin/ABC", {"CUST.dbf"}, true},
        {"twin in upper case, only the twin has a table", "twin/abc", "twin/ABC", {}, false},
        {"two other case variants", "twin/Abc", "twin/aBC", {"CUST.dbf"}, true},
        {"table name in another case", "twin/abc", "twin/ABC", {"cust.DBF"}, true},
        {"two table names equal ignoring case, neither exact", "abc", "", {"cust.dbf", "Cust.DBF"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder f(c.program);
        if (*c.sibling) {
            fs::create_directories(f.top() + "/" + c.sibling);
            engine_test::WriteLastTable(f.top() + "/" + c.sibling, "CUST.dbf", {"OTHER"}, 12);
        }
        for (const auto& t : c.ownTables) engine_test::WriteLastTable(f.prog(), t, kNames, 12);
        const auto before = FilesBelow(f.top());

        const auto r = f.Run(c.starts ? "<Esc>" : "OK");
        const std::string prog = fs::relative(f.prog(), f.top()).string() + "/";
        if (c.starts) {
            const std::string table = c.ownTables[0];
            ExpectNormalStart(r, f.prog() + "CUST.cdx");
            ExpectOnlyChanged(before, FilesBelow(f.top()), {prog + table, prog + "CUST.cdx"});
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            const auto boxes = Boxes(r.output);
            ASSERT_EQ(boxes.size(), 1u) << r.output;
            EXPECT_TRUE(Has(boxes[0], "title=Attention !;")) << boxes[0];
            EXPECT_TRUE(Has(boxes[0], "File -> " + Upper(f.prog()) + "CUST.dbf is missing !"))
                << boxes[0];
            ExpectOnlyChanged(before, FilesBelow(f.top()), {});
        }
    }
}

TEST(StartFolders, AFolderAboveThatOthersCannotListWorksForAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user (nobody)";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no user 'nobody' or no setpriv to run the program as another user";

    ProgramFolder f("shared/Prog");
    engine_test::WriteLastTable(f.prog(), "CUST.dbf", kNames, 12);
    // Others may pass through the folders above the program folder but not list them.
    ASSERT_EQ(chmod(f.top().c_str(), 0711), 0);
    ASSERT_EQ(chmod((f.top() + "/shared").c_str(), 0711), 0);
    for (const std::string& p : {f.prog(), f.prog() + "CUST.dbf", f.cwd()})
        ASSERT_EQ(chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << p;
    const auto before = FilesBelow(f.prog());

    const auto r = f.Run("<Esc>", {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    ExpectNormalStart(r, f.prog() + "CUST.cdx");
    ExpectOnlyChanged(before, FilesBelow(f.prog()), {"CUST.dbf", "CUST.cdx"});
    EXPECT_FALSE(fs::exists(f.cwd() + "/error.log"));
}

TEST(StartLibrary, ALibraryCutShortIsSkippedWithoutAMessage) {
    const std::string built = std::string(VORPEX_DIST_DIR) + "/IMAGES/VORBTN.dll";
    const Bytes whole = engine_test::ReadFileBytes(built);
    for (const size_t size : {size_t{1000}, size_t{4096}, size_t{65536}, size_t{300000},
                              size_t{600000}, size_t{800000}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        ASSERT_LT(size, whole.size());
        ProgramFolder f;
        engine_test::WriteLastTable(f.prog(), "CUST.dbf", kNames, 12);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        engine_test::WriteFileBytes(f.prog() + "IMAGES/VORBTN.dll", cut);

        const auto r = f.Run("<Esc>");
        ExpectNormalStart(r, f.prog() + "CUST.cdx");  // only the dialog: no message
        EXPECT_EQ(engine_test::ReadFileBytes(f.prog() + "IMAGES/VORBTN.dll"), cut);
        EXPECT_FALSE(fs::exists(f.cwd() + "/error.log"));
    }
}

// The shell words that run the rest of a command line with `folder` bind-mounted on
// itself read-only, in a mount namespace of its own; empty when that cannot be made here.
std::vector<std::string> ReadOnlyMount(const std::string& folder) {
    const std::string mountThenRun = "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"";
    const std::vector<std::string> words = {"/usr/bin/unshare", "-rm", "--", "/bin/sh", "-c",
                                            mountThenRun, folder};
    std::vector<std::string> probe = words;
    probe.insert(probe.end(), {"/bin/sh", "-c", "touch \"$0/probe\" 2>&1; true", folder});
    const auto r = testsupport::RunChild(probe);
    if (r.exitCode != 0 || !Has(r.output, "Read-only file system")) return {};
    return words;
}

TEST(StartReadOnly, ATableOnAReadOnlyFileSystemIsRefusedAsAccessDenied) {
    ProgramFolder f;
    engine_test::WriteLastTable(f.prog(), "CUST.dbf", kNames, 12);
    const std::vector<std::string> readOnly = ReadOnlyMount(f.prog());
    if (readOnly.empty())
        GTEST_SKIP() << "a read-only mount cannot be made here (unshare -rm with a bind mount)";
    const auto before = FilesBelow(f.prog());

    // The open's question, declined; then the table is not open for the next step.
    const auto r = f.Run("&No,&Quit", readOnly);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const auto boxes = Boxes(r.output);
    ASSERT_EQ(boxes.size(), 2u) << r.output;
    EXPECT_TRUE(Has(boxes[0], "title=Network-error -> ")) << boxes[0];
    EXPECT_TRUE(Has(boxes[1], "Alias does not exist")) << boxes[1];
    EXPECT_FALSE(Has(r.output, "I/O error")) << r.output;
    ExpectOnlyChanged(before, FilesBelow(f.prog()), {});
}

TEST(StartDisplay, WithoutADisplayOneLineSaysHowToRunOnAVirtualOne) {
    struct Case {
        const char* name;
        std::vector<std::string> env;  // words for env(1) before the program
    };
    const std::vector<Case> cases = {
        {"nothing set", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"}},
        {"a display nobody serves", {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:4711"}},
        {"the window system named", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (fs::exists("/tmp/.X11-unix/X4711")) GTEST_SKIP() << "display :4711 exists here";
        ProgramFolder f;
        const std::string program = f.prog() + "vorpex";
        fs::copy_file(APP_TEST_VORPEX, program);
        engine_test::WriteLastTable(f.prog(), "CUST.dbf", kNames, 12);
        const auto before = FilesBelow(f.top());

        std::vector<std::string> argv = {"/usr/bin/env"};
        argv.insert(argv.end(), c.env.begin(), c.env.end());
        argv.push_back(program);
        const auto r = testsupport::RunChild(argv, {}, f.cwd());
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(r.signal, 0) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_TRUE(Has(r.output, "no display could be opened")) << r.output;
        EXPECT_TRUE(Has(r.output, "xvfb-run -a '" + program + "'")) << r.output;
        ExpectOnlyChanged(before, FilesBelow(f.top()), {});
    }
}

}  // namespace
