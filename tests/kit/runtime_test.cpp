// The run time's small services: names and paths, time, the user, the message pump.
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "kit/rt_application.h"
#include "kit/runtime.h"

namespace {
namespace fs = std::filesystem;

TEST(Runtime, CFilePathKeepsTheFolderUpperCased) {
    struct Case {
        std::string path, folder;
    };
    // The folder is everything up to and including the last slash, upper-cased. A path without a
    // slash gives "", and a trailing slash keeps the whole path.
    for (const Case& c : {Case{"/opt/Vorpex/bin/vorpex", "/OPT/VORPEX/BIN/"},
                          Case{"/vorpex", "/"},
                          Case{"/opt/app/", "/OPT/APP/"},
                          Case{"relative/Dir/file.dbf", "RELATIVE/DIR/"},
                          Case{"vorpex", ""},
                          Case{"", ""}})
        EXPECT_EQ(kit::CFILEPATH(c.path), c.folder) << c.path;
}

TEST(Runtime, EmptyMeansOnlyBlanks) {
    // Blanks are space, tab, CR and LF. A \v or an embedded NUL counts as content.
    for (const char* text : {"", " ", "\t\r\n  ", "   \n"}) EXPECT_TRUE(kit::EMPTY(text)) << text;
    for (const std::string& text : {std::string("a"), std::string("  x "), std::string("\v"),
                                    std::string("\0", 1)})
        EXPECT_FALSE(kit::EMPTY(text)) << text;
}

TEST(Runtime, FileFindsNamesIgnoringCase) {
    // The process id in the name keeps test runs in parallel processes apart.
    const fs::path dir = fs::temp_directory_path() / ("kit_rt_file_" + std::to_string(getpid()));
    fs::create_directories(dir / "Images");
    std::ofstream(dir / "Cust.DBF") << "x";
    std::ofstream(dir / "Images" / "Col_1.bmp") << "x";
    const std::string base = dir.string() + "/";
    // Every part of the path is matched ignoring case, the folder as well as the name.
    for (const std::string& name : {base + "CUST.dbf", base + "cust.dbf", base + "IMAGES/COL_1.BMP",
                                    base + "images/col_1.bmp"})
        EXPECT_TRUE(kit::FILE(name)) << name;
    // A folder is not a file; a wrong extension, an unknown folder and an empty name all miss.
    for (const std::string& name : {base + "CUST.cdx", base + "IMAGES", base + "Nope/Cust.dbf",
                                    std::string()})
        EXPECT_FALSE(kit::FILE(name)) << name;
    fs::remove_all(dir);
}

TEST(Runtime, SecondsIsTheLocalTimeOfDay) {
    const double s = kit::SECONDS();
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const double expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_GE(s, 0.0);
    EXPECT_LT(s, 86400.0);
    // Near midnight the two may fall on either side of it.
    const double diff = std::abs(s - expected);
    // A difference above 86398, that is 86400 - 2, means the two readings fell on either side of
    // midnight.
    EXPECT_TRUE(diff < 2.0 || diff > 86398.0) << s << " vs " << expected;
    // Milliseconds as the fraction: a 30 ms sleep shows.
    const double before = kit::SECONDS();
    kit::SLEEP(30);
    double elapsed = kit::SECONDS() - before;
    // Without this, a sleep across midnight would give a negative elapsed time of nearly a day.
    if (elapsed < 0) elapsed += 86400.0;  // the sleep spanned midnight
    EXPECT_GE(elapsed, 0.029);
    EXPECT_LT(elapsed, 5.0);
}

TEST(Runtime, ProgramFileAndUser) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    // Both the instance handle and 0 name the running executable.
    EXPECT_EQ(kit::GETMODULEFILENAME(kit::GETINSTANCE()), exe);
    EXPECT_EQ(kit::GETMODULEFILENAME(0), exe);
    // A handle that is not the instance gives an empty name.
    EXPECT_EQ(kit::GETMODULEFILENAME(12345), "");
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    // The user name is cut to at most 248 characters.
    EXPECT_EQ(kit::WNETGETUSER(), std::string(pw->pw_name).substr(0, 248));
}

TEST(Runtime, SleepProcessesNoEventsAndSysRefreshProcessesThemAll) {
    kit::rt::EnsureApplication();
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(qApp, [&] { ++ran; }, Qt::QueuedConnection);
    kit::SLEEP(20);
    // SLEEP must not run the event loop, so none of the queued calls ran during it.
    EXPECT_EQ(ran, 0);
    // One SYSREFRESH runs all three pending calls.
    EXPECT_TRUE(kit::SYSREFRESH());
    EXPECT_EQ(ran, 3);
    EXPECT_TRUE(kit::SYSREFRESH()) << "nothing pending: returns at once";
}

TEST(Runtime, SysRefreshReportsAQuitRequest) {
    kit::rt::EnsureApplication();
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    // A pending quit makes SYSREFRESH return false once. The request is used up, so the next call
    // returns true.
    EXPECT_FALSE(kit::SYSREFRESH());
    EXPECT_TRUE(kit::SYSREFRESH());
    // Once handled, the request makes every later event loop return at once, until the
    // application's own loop has run: run it once, so the next test's dialogs can run.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

}  // namespace
