/*
 * Takes problems with files from the threads that meet them to one handler. A report is written to
 * the debug output, then put on a per-thread list while a HeldFileProblems lives on that thread,
 * or delivered at once. Delivery drops a cause already told, queues the problem while no handler
 * is installed, and otherwise calls the handler. One mutex guards the state shared by the threads,
 * and installing a handler empties the queue into it.
 */
#include "platform/files/file_problems.hpp"

#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "platform/system/debug_output.hpp"

namespace Platform {

namespace {

struct ProblemState {
    std::mutex mutex;
    FileProblemHandler handler;
    // A cause is entered here even when its problem only joins the waiting list, so the same
    // failure met twice before a handler exists is queued once.
    std::set<std::tuple<int, std::string, std::string>> told;
    std::vector<FileProblem> waiting;
};

ProblemState& State()
{
    static ProblemState state;
    return state;
}

const char* KindName(FileProblem::Kind kind)
{
    switch (kind) {
    case FileProblem::SaveFailed:
        return "could not be saved";
    case FileProblem::Unreadable:
        return "could not be read";
    case FileProblem::SetAside:
        return "was damaged and set aside as";
    case FileProblem::TooLarge:
        return "was too large to read and set aside as";
    case FileProblem::KeptForLater:
        return "could not be saved now, its changes are kept for the next start";
    }
    return "";
}

// The problems this thread reports while a HeldFileProblems lives on it.
thread_local int tHoldDepth = 0;
thread_local std::vector<FileProblem> tHeld;

// The first report of a cause goes to the handler, or waits for one.
void Deliver(const FileProblem& problem)
{
    FileProblemHandler handler;
    {
        ProblemState& state = State();
        std::lock_guard<std::mutex> guard(state.mutex);
        // The insertion comes first in the condition, so a problem with repeat set is recorded as
        // well.
        if (!state.told.emplace(int(problem.kind), problem.path, problem.detail).second && !problem.repeat)
            return;
        if (!state.handler) {
            state.waiting.push_back(problem);
            return;
        }
        // Copied so that the call needs no lock: a handler that reports a problem itself would
        // otherwise deadlock on the mutex.
        handler = state.handler;
    }
    // Outside the lock: the handler may show a modal box.
    handler(problem);
}

}  // namespace

void ReportFileProblem(FileProblem::Kind kind, std::string_view path, std::string_view detail, bool repeat)
{
    DebugOutput(std::string(path) + " " + KindName(kind) + ": " + std::string(detail) + "\n");
    FileProblem problem{kind, std::string(path), std::string(detail), repeat};
    if (tHoldDepth > 0) {
        tHeld.push_back(std::move(problem));
        return;
    }
    Deliver(problem);
}

HeldFileProblems::HeldFileProblems() { ++tHoldDepth; }

HeldFileProblems::~HeldFileProblems()
{
    // With two nested holders the inner one leaves the depth at 1 and the list untouched.
    if (--tHoldDepth > 0)
        return;
    std::vector<FileProblem> held;
    // Emptied before delivery, so that a handler that holds problems itself does not change the
    // list being walked.
    held.swap(tHeld);
    for (const FileProblem& problem : held)
        Deliver(problem);
}

void SetFileProblemHandler(FileProblemHandler handler)
{
    std::vector<FileProblem> waiting;
    {
        ProblemState& state = State();
        std::lock_guard<std::mutex> guard(state.mutex);
        state.handler = handler;
        if (handler)
            waiting.swap(state.waiting);
    }
    for (const FileProblem& problem : waiting)
        handler(problem);
}

void ForgetSaveFailures(std::string_view path)
{
    ProblemState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    for (auto it = state.told.begin(); it != state.told.end();) {
        if (std::get<0>(*it) == int(FileProblem::SaveFailed) && std::get<1>(*it) == path)
            it = state.told.erase(it);
        else
            ++it;
    }
}

void ResetFileProblems()
{
    ProblemState& state = State();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.told.clear();
    state.waiting.clear();
}

}  // namespace Platform
