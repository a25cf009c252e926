// Failures reach the error seam: Retry repeats the step, Default gives its default.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/engine.h"
#include "engine/error.h"
#include "engine/failure.h"
#include "engine/file_layer.h"
#include "tests/support/engine_error_handler.h"
#include "tests/support/engine_fault_files.h"
#include "tests/support/engine_fixtures.h"

using namespace engine;
using engine_test::TempDir;

namespace {

using ScriptedHandler = engine_test::ScopedErrorHandler;

// The first select finds no table under the alias. The handler's callback opens CUST before Retry
// is acted on, so the repeated select succeeds. Exactly one report is expected, and it offers
// Retry but not Default.
TEST(EngineErrors, AliasDoesNotExistAllowsRetryOnly) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    // The lambda opens CUST as a shared table. Opening it inside the handler is what gives the
    // retried DBSELECTAREA something to find.
    ScriptedHandler handler({ErrorAnswer::Retry},
                            [&] { DBUSEAREA(true, "", path, "CUST", true, false); });
    DBSELECTAREA("CUST");
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(handler.errors[0].description, "Alias does not exist");
    EXPECT_EQ(handler.errors[0].args, std::vector<std::string>{"CUST"});
    EXPECT_TRUE(handler.errors[0].canRetry);
    EXPECT_FALSE(handler.errors[0].canDefault);
    EXPECT_EQ(DBF(), "CUST");
    // Work areas are engine state that outlives each test, so every test closes what it opened
    // before it ends.
    DBCLOSEALL();
}

// No handler is installed here, so the failure reaches the caller as an EngineError. Its what()
// text is expected to contain the alias that was asked for.
TEST(EngineErrors, WithoutHandlerAnExceptionCarriesTheDescription) {
    try {
        DBSELECTAREA("NOPE");
        FAIL() << "no exception";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.error().description, "Alias does not exist");
        EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos);
    }
    // The failed select leaves the current area without a table, and FLOCK throws rather than
    // returning false when no handler answers.
    EXPECT_THROW(FLOCK(), EngineError);
}

// Pairs the operation name that the error must carry with a call made while the current area holds
// no table.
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
        // Each case gets a fresh handler that answers Default once, so errors from one call never
        // count against the next.
        ScriptedHandler handler({ErrorAnswer::Default});
        c.call();
        ASSERT_EQ(handler.errors.size(), 1u) << c.name;
        EXPECT_EQ(handler.errors[0].description, "Workarea not in use") << c.name;
        // The case's name doubles as the expected operation text, so a rename there must match the
        // engine's text.
        EXPECT_EQ(handler.errors[0].operation, c.name);
    }
}

// A 100-byte file of 'x' fails the table check. Default makes DBUSEAREA return false and leaves
// NETERR clear, because this is a format failure and not a sharing one. Retry then reopens after
// the callback has written a real table.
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
        // The refused open leaves no table in the area, so DBF() is empty.
        EXPECT_EQ(DBF(), "");
    }
    {
        // The callback rewrites the same path as a one-record table, so the retried open reads
        // valid bytes and only one error is seen.
        ScriptedHandler handler({ErrorAnswer::Retry}, [&] {
            engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
        });
        EXPECT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
        EXPECT_EQ(handler.errors.size(), 1u);
        EXPECT_EQ(DBF(), "CUST");
    }
    DBCLOSEALL();
}

// A missing file has its own description. Like the bad-format case, it leaves NETERR false.
TEST(EngineErrors, MissingFileIsReported) {
    TempDir dir;
    ScriptedHandler handler({ErrorAnswer::Default});
    EXPECT_FALSE(DBUSEAREA(true, "", dir.file("GONE.dbf"), "GONE", true, false));
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(handler.errors[0].description, "File does not exist");
    EXPECT_FALSE(NETERR());
}

// Calls the engine cannot carry out as asked: argument errors, never offered for a
// retry, and nothing of the refused call kept.
TEST(EngineErrors, ArgumentErrorsAreNeverRetriedAndKeepNothing) {
    struct Case {
        const char* name;
        const char* operation;
        std::function<void()> call;  // on CUST (LAST C 20, AGE N 3; rows A..D)
        const char* detail;
    };
    // Builds conditions with startRecord 3 plus one unsupported setting. If the refused ORDCONDSET
    // kept anything, the later plain build would key only records 3 and 4, giving 2 keys instead
    // of 4.
    auto conditions = [](auto change) {
        OrderConditions c;
        c.startRecord = 3;  // were it stored, the next build would key records 3 and 4 only
        change(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"descending", "ORDCONDSET",
         [&] { ORDCONDSET(conditions([](OrderConditions& c) { c.descending = true; })); },
         "descending tags are not supported"},
        {"rest", "ORDCONDSET",
         [&] { ORDCONDSET(conditions([](OrderConditions& c) { c.rest = true; })); },
         "a build from the current record is not supported"},
        {"unique", "ORDCREATE",
         [] { EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", {}, true)); },
         "unique tags are not supported"},
        {"tag name too long", "ORDCREATE",
         [] { EXPECT_FALSE(ORDCREATE("", "CUSTOMERS_1", "LAST", {}, false)); },
         "a tag name has 1 to 10 characters"},
        {"tag name with a blank", "ORDCREATE",
         [] { EXPECT_FALSE(ORDCREATE("", "CUST 1", "LAST", {}, false)); },
         "a tag name holds letters, digits and underscores only"},
        {"numeric key", "ORDCREATE",
         [] { EXPECT_FALSE(ORDCREATE("", "CUST1", "AGE", {}, false)); },
         "the key field must be a character field"},
        {"no such field", "ORDCREATE",
         [] { EXPECT_FALSE(ORDCREATE("", "CUST1", "FIRST", {}, false)); },
         "the key must name a field of the table"},
        {"key block giving other bytes", "ORDCREATE",
         [] { EXPECT_FALSE(ORDCREATE("", "CUST1", "LAST", [] { return std::string("A"); }, false)); },
         "the key block does not give the bytes of the key field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case means no CUST.cdx can be left from an earlier case.
        TempDir dir;
        std::string path = engine_test::WriteTable(dir.path(), "CUST.dbf",
                                                   {{"LAST", 'C', 20}, {"AGE", 'N', 3}},
                                                   {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}});
        ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
        {
            ScriptedHandler handler({ErrorAnswer::Default});
            c.call();
            ASSERT_EQ(handler.errors.size(), 1u);
            EXPECT_EQ(handler.errors[0].description, "Argument error");
            EXPECT_EQ(handler.errors[0].operation, c.operation);
            EXPECT_EQ(handler.errors[0].detail, c.detail);
            EXPECT_FALSE(handler.errors[0].canRetry);
            EXPECT_TRUE(handler.errors[0].canDefault);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("CUST.cdx"))) << "no tag written";
        // A build with no conditions must key all 4 records. That shows neither the refused
        // conditions nor a half-made tag survived.
        ASSERT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
        EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1").size(), 4u)
            << "the next build keys every record";
        DBCLOSEALL();
    }
}

// Another program opens the new index exclusively the moment it is in place (a write
// lock on its share-mode byte), and lets go while the user is asked.
class ExclusiveOnArrival : public FileLayer {
public:
    // Only the first successful link takes the byte. A later link, such as the one in a retried
    // build, finds held already set and is not blocked again.
    int Link(const std::string& from, const std::string& to) override {
        int r = FileLayer::Link(from, to);
        if (r == 0 && !held) held = std::make_unique<engine_test::HeldByte>(to, 0x7FFFFFFF);
        return r;
    }
    // Null until the first successful Link. The test's handler releases the byte through this
    // pointer.
    std::unique_ptr<engine_test::HeldByte> held;
};

// The build finds its new index file held and reports "File is in use" with Retry allowed. The
// callback releases the byte, the retry completes, and the tag holds both records' keys.
TEST(EngineErrors, NewIndexHeldByAnotherProgramAllowsRetry) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"B", "A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ExclusiveOnArrival other;
    engine_test::ScopedFileLayer scoped(&other);
    // By the time the error is raised the link has happened, so held is set when the callback
    // runs.
    ScriptedHandler handler({ErrorAnswer::Retry}, [&] { other.held->release(); });
    EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST", {}, false));
    ASSERT_EQ(handler.errors.size(), 1u);
    EXPECT_EQ(handler.errors[0].description, "File is in use");
    EXPECT_EQ(handler.errors[0].args, std::vector<std::string>{dir.file("CUST.cdx")});
    EXPECT_EQ(handler.errors[0].detail, "the new index file is held by another program");
    EXPECT_TRUE(handler.errors[0].canRetry);
    DBCLOSEALL();
    EXPECT_EQ(engine_test::ReadTagKeys(dir.file("CUST.cdx"), "CUST1").size(), 2u);
}

// A handler that answers Retry to an error that cannot be retried ends the call with an
// exception after one answer, instead of failing the same way for ever.
TEST(EngineErrors, RetryOfAnArgumentErrorThrowsAfterOneAnswer) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    ScriptedHandler handler({ErrorAnswer::Retry});
    // unique = true is an argument error, which cannot be retried. Answering Retry makes the call
    // throw EngineError after that single answer.
    EXPECT_THROW(ORDCREATE("", "CUST1", "LAST", {}, true), EngineError);
    // The alias CUST is already open, which is a second error the handler sees. That brings the
    // count to 2.
    EXPECT_THROW(DBUSEAREA(true, "", path, "CUST", true, false), EngineError);  // alias in use
    EXPECT_EQ(handler.errors.size(), 2u);
    DBCLOSEALL();
}

// The key block is called on the first record keyed, with the work area standing on it;
// afterwards the new tag controls and the table stands at its top.
TEST(EngineErrors, KeyBlockIsCheckedOnTheFirstRecordKeyed) {
    TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"D", "C", "B", "A"});
    ASSERT_TRUE(DBUSEAREA(true, "", path, "CUST", true, false));
    // Records the record number of each key-block call, to check how often the block runs and
    // where.
    std::vector<uint32_t> calledOn;
    OrderConditions c;
    // Keying starts at record 2, which holds "C". Record 1 ("D") is the first record that is not
    // keyed.
    c.startRecord = 2;
    ORDCONDSET(c);
    EXPECT_TRUE(ORDCREATE("", "CUST1", "LAST",
                          [&] {
                              calledOn.push_back(RECNO());
                              return FIELDGET("LAST");
                          },
                          false));
    // One call, on record 2, means the block is checked on the first record keyed only. The keys
    // themselves come from the field.
    EXPECT_EQ(calledOn, std::vector<uint32_t>{2});
    // Keys C, B and A sit in records 2 to 4, so the tag's top, key A, is record 4.
    EXPECT_EQ(RECNO(), 4u) << "the top of the new tag: key A";
    DBCLOSEALL();
}

}  // namespace

// I/O fails on the sort's threads too: an I/O error made on several threads at once
// carries the system's text for its own code, an unknown code included.
TEST(EngineErrors, IoErrorTextsOnSeveralThreads) {
    // Three known errno values and two codes without a system message. The expected strings are
    // the system's texts, including the "Unknown error" form.
    const std::vector<std::pair<int, std::string>> codes = {
        {EIO, "Input/output error"}, {ENOSPC, "No space left on device"},
        {EACCES, "Permission denied"}, {98765, "Unknown error 98765"}, {98766, "Unknown error 98766"}};
    // Each thread appends only to its own vector, so no lock is needed. Mismatched details are
    // kept and printed after the join.
    std::vector<std::vector<std::string>> details(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < details.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Offsetting by t gives threads different codes in the same round. Text built for
                // one thread's code would then show up as a mismatch in another's.
                const auto& [code, text] = codes[(t + static_cast<size_t>(round)) % codes.size()];
                try {
                    FailIo("CUST.dbf", "cannot read", code);
                } catch (const Failure& f) {
                    if (f.error().detail != "cannot read: " + text) details[t].push_back(f.error().detail);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    // gtest evaluates the streamed message only when the expectation fails, so front() is never
    // reached on an empty vector.
    for (const auto& wrong : details) EXPECT_TRUE(wrong.empty()) << wrong.front();
}
