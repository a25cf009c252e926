// OrderBuild: a TagBuild taken to the caller's progress points, its failures routed to
// the error seam.
#include <algorithm>
#include <limits>

#include "engine/engine.h"
#include "engine/guarded.h"
#include "engine/tag_build.h"
#include "engine/work_area.h"

namespace engine {

struct OrderBuild::State {
    enum class Phase {
        Start,    // nothing built yet, or a retry starts again
        Walk,     // records being visited
        Closing,  // the tag is written; the closing progress call is due
        Failed,   // a failure went to the handler; its Retry starts again
        Over,
    };

    OrderSpec spec;
    OrderWalk walk;
    Phase phase = Phase::Start;
    std::unique_ptr<TagBuild> build;
    bool stopped = false;
    bool written = false;

    bool progressPoints() const { return walk.every > 0; }

    void requireTable() const {
        if (build->tableClosed()) FailArgument("the table was closed during the tag build", spec.tag);
    }

    // One move to the next progress point; throws Failure.
    bool advance() {
        if (phase == Phase::Start) {
            build = std::make_unique<TagBuild>(RequireArea(), spec, walk);
            stopped = false;
            phase = Phase::Walk;
            if (progressPoints() && !build->atEnd()) {  // before the first record
                build->readAhead();
                return true;
            }
        }
        if (phase == Phase::Walk) {
            requireTable();
            if (!stopped) {
                const long every = progressPoints() ? walk.every : std::numeric_limits<long>::max();
                build->feed(static_cast<uint32_t>(
                    std::min<long>(every, std::numeric_limits<uint32_t>::max())));
                requireTable();  // a callback may have closed it
                if (!build->atEnd()) return true;
            }
            build->finish();
            written = true;
            const bool closing = !stopped && progressPoints() && build->reached();
            build.reset();
            phase = closing ? Phase::Closing : Phase::Over;
            return closing;
        }
        phase = Phase::Over;
        return false;
    }
};

OrderBuild::OrderBuild(OrderSpec spec, OrderWalk walk) : state_(std::make_unique<State>()) {
    state_->spec = std::move(spec);
    state_->walk = std::move(walk);
}

OrderBuild::~OrderBuild() = default;

bool OrderBuild::Next() {
    State& s = *state_;
    if (s.phase == State::Phase::Over) return false;
    const bool due = Guarded("ORDCREATE", false, [&] {
        if (s.phase == State::Phase::Failed) s.phase = State::Phase::Start;  // Retry
        try {
            return s.advance();
        } catch (Failure&) {
            s.build.reset();  // abandoned: nothing written, its sort runs removed
            s.phase = State::Phase::Failed;
            throw;
        }
    });
    if (s.phase == State::Phase::Failed) s.phase = State::Phase::Over;  // Default
    return due;
}

void OrderBuild::Stop() {
    if (state_->phase == State::Phase::Walk) state_->stopped = true;
}

bool OrderBuild::Written() const { return state_->written; }

}  // namespace engine
