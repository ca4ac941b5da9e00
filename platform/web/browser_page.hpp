// What the browser build needs beyond SDL's own browser support: turns of
// the browser's event loop for the game's own main loop, and the player's
// files kept in the browser's storage. Natively every call does nothing.
#pragma once

#include <cstdint>
#include <string>

namespace Platform::Web {

// True in the browser build.
bool InBrowser();

// Gives the browser its turn (it draws the canvas, delivers input and runs
// its timers) and returns after ms milliseconds at least, or after the
// browser's next turn for 0. Only on the browser's main thread, where the
// game's loop runs and would otherwise hold the browser; false elsewhere
// (and natively), where the caller waits as it always does.
bool WaitOnPage(uint32_t ms);

// Runs now what the program's other threads asked the browser's main thread
// to do for them (their file system calls: the files live on the main
// thread), on the main thread only. The game's loop calls it at every turn:
// a loop that neither sleeps nor presents (the virtual clock, a frame that
// did not change) would otherwise leave the loading thread waiting forever
// on its first file. Natively it does nothing.
void ServeThreads();

// Ends the program with the status, as returning it from main does
// natively. In the browser a main that gave the browser turns returns into
// the browser's event loop, which ends nothing: the page learns of the end
// (its exit handler) only from this call. Natively it does nothing.
void EndProgram(int status);

// After a file in the folder was written whole: asks the page to write its
// persisted folder to IndexedDB, so that a reload or a closed tab keeps the
// file. Returns at once; the page writes after the game's next turn.
void PersistFolder(const std::string& folder);

// fsync of an open file: natively the call itself. In the browser a file
// reaches the disk when the page writes its folder to IndexedDB, which it
// is asked to do here; the compiler's own fsync would instead put the
// caller's call stack aside until the whole storage is written, from
// wherever it is called (also from inside a wait of the main thread that
// runs another thread's file calls, which cannot be put aside).
bool SyncFile(int fd);

}  // namespace Platform::Web
