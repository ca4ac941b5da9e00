// Problems with the files the program keeps for the player (settings,
// profiles, highscores) that the player has to be told about: a file that
// could not be saved, one that exists but could not be read, a damaged one
// that was set aside, and one far larger than any the program writes, set
// aside unread. The code that meets a problem reports it here; the
// application shows each cause once, in its own message box, as soon as it
// has one (problems met before that wait for it).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Platform {

struct FileProblem {
    // KeptForLater: changes the end of a run could not write (another
    // program held the file's lock) are kept beside the file, written at the
    // next start; detail says why.
    enum Kind { SaveFailed, Unreadable, SetAside, TooLarge, KeptForLater };
    Kind kind = SaveFailed;
    std::string path;    // the file as the program names it
    std::string detail;  // the system's description of the error; for SetAside and TooLarge, where the copy is
    bool repeat = false;  // told even when its cause was told before
};

// Receives each problem once per cause (kind, path and detail); called on
// the reporting thread.
using FileProblemHandler = std::function<void(const FileProblem& problem)>;

// Reports a problem: the first of its cause goes to the handler, or waits
// for one; repeats are left out, unless repeat is set (a loss that no later
// save can make good, such as a save at exit that fails). Every report is
// written to the debug output.
void ReportFileProblem(FileProblem::Kind kind, std::string_view path, std::string_view detail, bool repeat = false);
// A save of the file worked: what was not saved before is saved now, and a
// later failure of it is a new loss, told again.
void ForgetSaveFailures(std::string_view path);
// While one lives on a thread, the problems that thread reports are held
// and handed on when the last one ends: a code path that holds a file's
// lock between processes never shows a message box before it lets go.
class HeldFileProblems {
public:
    HeldFileProblems();
    ~HeldFileProblems();
    HeldFileProblems(const HeldFileProblems&) = delete;
    HeldFileProblems& operator=(const HeldFileProblems&) = delete;
};
// Installs the handler (null: problems wait again) and hands it every
// problem that was waiting.
void SetFileProblemHandler(FileProblemHandler handler);
// Forgets the causes told and the problems waiting (tests, a new run).
void ResetFileProblems();

}  // namespace Platform
