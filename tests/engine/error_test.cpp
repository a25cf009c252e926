// Failures reach the error seam: Retry repeats the step, Default gives its default.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/error.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

// Installs a handler for one test that records each error and answers from a script.
class ScriptedHandler {
public:
    explicit ScriptedHandler(std::vector<ErrorAnswer> answers,
                             std::function<void()> beforeAnswer = {})
        : answers_(std::move(answers)), beforeAnswer_(std::move(beforeAnswer)) {
        SetErrorHandler([this](const Error& e) {
            errors.push_back(e);
            if (beforeAnswer_) beforeAnswer_();
            ErrorAnswer a = answers_.at(std::min(errors.size(), answers_.size()) - 1);
            return a;
        });
    }
    ~ScriptedHandler() { SetErrorHandler({}); }
    std::vector<Error> errors;

private:
    std::vector<ErrorAnswer> answers_;
    std::function<void()> beforeAnswer_;
};

TEST(EngineErrors, AliasDoesNotExistAllowsRetryOnly) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    ScriptedHandler handler({ErrorAnswer::Retry},
                            [&] { DBUSEAREA(true, "", path, "CUST", true, false); });
    DBSELECTAREA("CUST");
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(handler.errors[0].description, "Alias does not exist");
    EXPECT_EQ(handler.errors[0].args, std::vector<std::string>{"CUST"});
    EXPECT_TRUE(handler.errors[0].canRetry);
    EXPECT_FALSE(handler.errors[0].canDefault);
    EXPECT_EQ(DBF(), "CUST");
}

TEST(EngineErrors, WithoutHandlerAnExceptionCarriesTheDescription) {
    try {
        DBSELECTAREA("NOPE");
        FAIL() << "no exception";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.error().description, "Alias does not exist");
        EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos);
    }
    EXPECT_THROW(FLOCK(), EngineError);
}

struct NoTableCase {
    const char* name;
    std::function<void()> call;
};

TEST(EngineErrors, NoTableInTheWorkAreaDefaultsEachCall) {
    std::vector<NoTableCase> cases = {
        {"FLOCK", [] { EXPECT_FALSE(FLOCK()); }},
        {"RLOCK", [] { EXPECT_FALSE(RLOCK()); }},
        {"DBUNLOCK", [] { DBUNLOCK(); }},
        {"DBGOTOP", [] { DBGOTOP(); }},
        {"ORDCREATE", [] { EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", {}, false)); }},
        {"DBSETORDER", [] { DBSETORDER(1); }},
    };
    for (const auto& c : cases) {
        ScriptedHandler handler({ErrorAnswer::Default});
        c.call();
        ASSERT_EQ(handler.errors.size(), 1u) << c.name;
        EXPECT_EQ(handler.errors[0].description, "Workarea not in use") << c.name;
        EXPECT_EQ(handler.errors[0].operation, c.name);
    }
}

TEST(EngineErrors, OpenOfANonTableDefaultsWithNetErrClearAndRetryReopens) {
    TempDir dir;
    std::string path = dir.file("CUST.dbf");
    engine_test::WriteFileBytes(path, std::vector<uint8_t>(100, 'x'));
    {
        ScriptedHandler handler({ErrorAnswer::Default});
        EXPECT_FALSE(DBUSEAREA(true, "", path, "CUST", true, false));
        EXPECT_FALSE(NETERR());
        ASSERT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(handler.errors[0].description, "File is not a table");
        EXPECT_EQ(handler.errors[0].args, std::vector<std::string>{path});
        EXPECT_EQ(DBF(), "");
    }
    {
        ScriptedHandler handler({ErrorAnswer::Retry}, [&] {
            engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
        });
        EXPECT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
        EXPECT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(DBF(), "CUST");
    }
}

TEST(EngineErrors, MissingFileIsReported) {
    TempDir dir;
    ScriptedHandler handler({ErrorAnswer::Default});
    EXPECT_FALSE(DBUSEAREA(true, "", dir.file("GONE.dbf"), "GONE", true, false));
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(handler.errors[0].description, "File does not exist");
    EXPECT_FALSE(NETERR());
}

}  // namespace
