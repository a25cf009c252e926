// Qt's raster engine and image conversions split large work over its global thread
// pool and wait for every part. The kit starts the pool's threads with the application
// object, so painting goes on when no further thread can be started later (address
// space used up under `ulimit -v`): a part that waited for such a thread never ran,
// and the paint never ended.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/rt_paint_threads.h"
#include "kit/runtime.h"
#include "tests/support/kit_boxes.h"
#include "tests/support/widgets_env.h"

namespace {

// The process's address space now, in bytes.
rlim_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    return 0;
}

// A textured fill and an in-place conversion, each large enough for Qt to split it over
// the pool, once no thread with a stack of the usual size (8 MiB) fits any more. Ends
// the process: exit code 0 when both end with the right pixels.
[[noreturn]] void paintWithNoRoomForAThread() {
    QImage target(442, 462, QImage::Format_ARGB32_Premultiplied);
    const QImage tile = testsupport::DistinctPixels(64, 64);
    QImage picture(442, 462, QImage::Format_ARGB32);
    picture.fill(0x80ff0000);
    const rlim_t inUse = addressSpaceInUse();
    const rlimit limit{inUse + (4u << 20), RLIM_INFINITY};
    if (inUse == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);

    QPainter painter(&target);
    painter.fillRect(target.rect(), QBrush(tile));
    painter.end();
    picture.convertTo(QImage::Format_ARGB32_Premultiplied);

    const bool filled = target.pixel(441, 461) == tile.pixel(441 % 64, 461 % 64);
    const bool converted = picture.pixel(441, 461) == 0x80800000;
    std::printf("filled %d converted %d\n", filled, converted);
    std::fflush(stdout);
    std::_Exit(filled && converted ? 0 : 2);
}

// Starts the paint threads when not even one fits.
TEST(PaintThreadsChild, DISABLED_StartWithNoRoomForAThread) {
    const rlim_t inUse = addressSpaceInUse();
    const rlimit limit{inUse + (256u << 10), RLIM_INFINITY};
    if (inUse == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    kit::rt::StartPaintThreads();
    std::_Exit(0);
}

// The application object as the program makes it (the run time) or as a message box
// before it makes one (the kit's own), chosen by the parent.
TEST(PaintThreadsChild, DISABLED_PaintWithNoRoomForAThread) {
    const char* application = std::getenv("KIT_PAINT_APPLICATION");
    if (application && std::string(application) == "program") {
        int argc = 1;
        char name[] = "paintchild";
        char* argv[] = {name, nullptr};
        kit::RunProgram(argc, argv, [] { paintWithNoRoomForAThread(); });
    }
    testsupport::EnsureWidgetsApp();
    paintWithNoRoomForAThread();
}

TEST(PaintThreads, PaintingEndsWhenNoFurtherThreadCanBeStarted) {
    for (const char* application : {"program", "fallback"}) {
        SCOPED_TRACE(application);
        const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen",
                                              std::string("KIT_PAINT_APPLICATION=") + application};
        const auto r =
            testsupport::RunTestInChild("PaintThreadsChild.DISABLED_PaintWithNoRoomForAThread", env, {}, 20000);
        EXPECT_FALSE(r.timedOut) << "the paint waits for ever\n" << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

TEST(PaintThreads, NoThreadAtAllEndsTheStartWithTheReason) {
    const auto r = testsupport::RunTestInChild("PaintThreadsChild.DISABLED_StartWithNoRoomForAThread");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(": no thread could be started ("), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("without one no window can be painted, so it needs more memory\n"), std::string::npos)
        << r.output;
}

}  // namespace
