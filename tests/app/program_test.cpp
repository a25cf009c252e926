// The program's wiring, run in-process: app::RunProgram hands the engine's errors to
// the kit's error dialog for the length of the run only, its end routine closes every
// table, and it keeps an application object it did not make.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/program.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "tests/support/app_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

namespace {

// Passes app::RunProgram a one-word argument list ending in a null pointer; the name sits in a
// writable array because argv takes non-const char pointers.
int RunProgram(const std::function<void()>& main) {
    char name[] = "vorpex";
    char* argv[] = {name, nullptr};
    return app::RunProgram(1, argv, main);
}

// The answerer picks "&Default" in the first box, so the dialog's answer is what RaiseError
// returns inside the run.
TEST(Program, EngineErrorsGoToTheErrorDialogOnlyWhileItRuns) {
    app_test::EnsureApplication();
    QCoreApplication* const before = QCoreApplication::instance();
    testsupport::BoxAnswerer answerer({"&Default"});
    engine::Error e;
    e.description = "Alias does not exist";
    e.operation = "DBSELECTAREA";
    e.args = {"CUST"};
    e.canRetry = true;
    e.canDefault = true;
    bool installed = false;
    // Starts as Retry so that Default afterwards can only have come from the error dialog's
    // answer.
    engine::ErrorAnswer answer = engine::ErrorAnswer::Retry;

    // The lambda runs as the program's main, so the handler is checked and the error raised while
    // RunProgram is still active; 0 is its exit code for a main that returns normally.
    EXPECT_EQ(RunProgram([&] {
                  installed = engine::HasErrorHandler();
                  answer = engine::RaiseError(e);
              }),
              0);

    EXPECT_TRUE(installed);
    EXPECT_EQ(answer, engine::ErrorAnswer::Default);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, "Error");
    EXPECT_NE(answerer.seen()[0].text.find("Alias does not exist"), std::string::npos);
    // Checked after the run: a handler still present here would send later engine errors to the
    // dialog.
    EXPECT_FALSE(engine::HasErrorHandler()) << "the handler outlived the run";
    EXPECT_EQ(QCoreApplication::instance(), before) << "an application object it did not make is kept";
}

// The table is opened inside main only, so an empty alias after the run shows that the end routine
// closed it.
TEST(Program, EndRoutineClosesEveryTable) {
    app_test::EnsureApplication();
    engine_test::TempDir dir;
    const std::string dbf = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"B", "A"}, 10);
    std::string openInMain;
    EXPECT_EQ(RunProgram([&] {
                  engine::RDDSETDEFAULT("DBFCDX");
                  ASSERT_TRUE(engine::DBUSEAREA(true, "", dbf, "CUST", true, false));
                  openInMain = engine::DBF();
              }),
              0);
    EXPECT_EQ(openInMain, "CUST");
    EXPECT_EQ(engine::DBF(), "");
}

// Needs no run: ToReport alone must copy each field, the retry and default flags included.
TEST(Program, ReportCarriesEveryFieldOfTheEngineError) {
    engine::Error e;
    e.description = "Read error";
    e.operation = "DBGOTOP";
    e.args = {"CUST", "CUST.cdx"};
    e.detail = "bad page offset 0x1234";
    e.note = "temporary file x";
    e.osCode = 5;
    e.canRetry = true;
    e.canDefault = true;
    const kit::ErrorReport r = app::ToReport(e);
    EXPECT_EQ(r.description, e.description);
    EXPECT_EQ(r.operation, e.operation);
    EXPECT_EQ(r.args, e.args);
    EXPECT_EQ(r.detail, e.detail);
    EXPECT_EQ(r.note, e.note);
    EXPECT_EQ(r.osCode, 5);
    EXPECT_TRUE(r.canRetry);
    EXPECT_TRUE(r.canDefault);
}

}  // namespace
