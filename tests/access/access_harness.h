// What the shared-access tests share: a table in a temporary folder, a log of every
// window that comes up (questions, warnings, wait dialogs) in order, and hooks that
// run when a given window comes up (to let another user give the table back).
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/kit_boxes.h"

namespace accesstest {

inline const std::string kWaitTitle = "Please, wait";

// Records the title of every top-level window when it is first shown.
class WindowLog : public QObject {
public:
    WindowLog() { qApp->installEventFilter(this); }
    ~WindowLog() override { qApp->removeEventFilter(this); }

    const std::vector<std::string>& titles() const { return titles_; }
    size_t count(const std::string& title) const {
        size_t n = 0;
        for (const auto& t : titles_) n += t == title;
        return n;
    }
    // The titles in order, each replaced by its short name in `names` when it has one
    // (e.g. "W" for the wait dialog, "Q" for a question).
    std::vector<std::string> named(const std::map<std::string, std::string>& names) const {
        std::vector<std::string> out;
        for (const auto& t : titles_) {
            auto it = names.find(t);
            out.push_back(it != names.end() ? it->second : t);
        }
        return out;
    }
    // Runs `hook` when the `nth` (from 1) window titled `title` is shown.
    void onShow(const std::string& title, int nth, std::function<void()> hook) {
        hooks_[{title, nth}] = std::move(hook);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal()) {
                const std::string title = w->windowTitle().toStdString();
                titles_.push_back(title);
                const int nth = static_cast<int>(count(title));
                if (auto it = hooks_.find({title, nth}); it != hooks_.end()) it->second();
            }
        }
        return false;
    }

private:
    std::vector<std::string> titles_;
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
