// What the shared-access tests share: a table in a temporary folder, another user of
// it, and a recorder in place of the person at the screen. The recorder logs every
// question, warning and wait in order, answers from a queue and runs hooks when a
// given entry comes up (to let the other user give the table back). No box is shown,
// so the tests need no display.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "access/access_ui.h"
#include "engine/engine.h"
#include "tests/support/engine_fixtures.h"

namespace accesstest {

// What RecordingUi::Quit throws: the program would end there.
struct QuitCalled {};

struct UiEntry {
    std::string kind;   // "Q" question, "A" warning, "W" wait, "release", "quit"
    std::string text;   // Q and A
    std::string title;  // Q and A
    int total = 0;      // W: the tries of a series shown
    int left = 0;       // W: the tries left shown
    double seconds = 0; // W
};

// A wait as one word, e.g. "W(3,2,0.5)": both counts it shows and its seconds.
inline std::string WaitWord(int total, int left, double seconds) {
    std::ostringstream out;
    out << "W(" << total << ',' << left << ',' << seconds << ')';
    return out.str();
}

class RecordingUi : public netaccess::AccessUi {
public:
    // `answers`: "&Yes" or "&No" for each question, "OK" for each warning, in order.
    explicit RecordingUi(std::vector<std::string> answers = {}, std::string user = "tester")
        : answers_(answers.begin(), answers.end()), user_(std::move(user)) {}

    bool AskYesNo(const std::string& text, const std::string& title) override {
        record({"Q", text, title});
        const std::string answer = next("question \"" + text + "\"");
        if (answer != "&Yes" && answer != "&No") ADD_FAILURE() << "a question answered " << answer;
        return answer == "&Yes";
    }
    void Warn(const std::string& text, const std::string& title) override {
        record({"A", text, title});
        const std::string answer = next("warning \"" + text + "\"");
        if (answer != "OK") ADD_FAILURE() << "a warning answered " << answer;
    }
    void Wait(int nTriesTotal, int nLeft, double nSeconds) override {
        record({"W", "", "", nTriesTotal, nLeft, nSeconds});
    }
    std::string UserName() override { return user_; }
    void ReleaseResources() override { record({"release", "", ""}); }
    [[noreturn]] void Quit() override {
        record({"quit", "", ""});
        throw QuitCalled{};
    }

    const std::vector<UiEntry>& entries() const { return entries_; }
    // Questions, warnings and waits as "Q", "A" and "W", in order.
    std::vector<std::string> letters() const {
        std::vector<std::string> out;
        for (const auto& e : entries_)
            if (e.kind == "Q" || e.kind == "A" || e.kind == "W") out.push_back(e.kind);
        return out;
    }
    // Every entry as one word: waits as WaitWord, the others as their kind.
    std::vector<std::string> words() const {
        std::vector<std::string> out;
        for (const auto& e : entries_)
            out.push_back(e.kind == "W" ? WaitWord(e.total, e.left, e.seconds) : e.kind);
        return out;
    }
    size_t pending() const { return answers_.size(); }
    // Runs `hook` when the `nth` (from 1) entry of `kind` comes up, before it is answered.
    void onEntry(const std::string& kind, int nth, std::function<void()> hook) {
        hooks_[{kind, nth}] = std::move(hook);
    }

private:
    void record(UiEntry e) {
        entries_.push_back(e);
        const int nth = static_cast<int>(++seenOfKind_[e.kind]);
        if (auto it = hooks_.find({e.kind, nth}); it != hooks_.end()) it->second();
    }
    std::string next(const std::string& what) {
        if (answers_.empty()) {
            ADD_FAILURE() << "no answer left for the " << what;
            return "";
        }
        std::string a = answers_.front();
        answers_.pop_front();
        return a;
    }

    std::deque<std::string> answers_;
    std::string user_;
    std::vector<UiEntry> entries_;
    std::map<std::string, size_t> seenOfKind_;
    std::map<std::pair<std::string, int>, std::function<void()>> hooks_;
};

// A shared table CUST.dbf with a few records in a fresh folder.
struct SharedTable {
    engine_test::TempDir dir;
    std::string path = engine_test::WriteLastTable(dir.path(), "CUST.dbf", {"SMITH", "JONES", "BROWN"});
};

// Another user of the same table: a second open of it in its own work area, under
// its own alias. Selecting it changes the current work area, so each helper puts the
// previous one back.
class OtherUser {
public:
    OtherUser(const std::string& path, bool shared, const std::string& alias = "OTHER")
        : alias_(alias) {
        engine::DBUSEAREA(true, "", path, alias_, shared, false);
        if (engine::NETERR() || engine::DBF() != alias_) throw std::runtime_error("other user could not open");
    }
    void lockRecord1() {
        inArea([] {
            engine::DBGOTOP();
            if (!engine::RLOCK()) throw std::runtime_error("other user could not lock");
        });
    }
    void unlock() { inArea([] { engine::DBUNLOCK(); }); }
    void close() { inArea([] { engine::DBCLOSEAREA(); }); }

private:
    void inArea(const std::function<void()>& what) {
        const std::string previous = engine::DBF();
        engine::DBSELECTAREA(alias_);
        what();
        if (!previous.empty() && previous != alias_) engine::DBSELECTAREA(previous);
    }
    std::string alias_;
};

}  // namespace accesstest
