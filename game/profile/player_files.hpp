// The files the game keeps for its players ("profile.dat", "highscore.dat"):
// reading them so that a file that exists but cannot be read is never
// written over, keeping a copy of a damaged one before it is replaced, and
// telling the player of each such problem and of a failed save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.hpp"

// Where the player file of the name lives: the name itself (the working
// folder) or the name in the player folder that start-up chose
// (GetPlayerFolder).
std::string PlayerFilePath(const char* name);

// At the first start with a player folder of its own (when it holds none of
// the named files and has not been filled before), copies each named file
// found in the first of the source folders that has it into the player
// folder, so that a player's profile and highscores are not left behind.
// A file that cannot be copied is told and stays where it is; the copy is
// never tried again once it was made. Returns the files copied.
std::vector<std::string> CopyOverPlayerFiles(const std::vector<std::string>& names,
                                             const std::vector<std::string>& sourceFolders);
// The file in the player folder that marks it as filled.
constexpr const char* kPlayerFilesCopiedMark = ".player-files-copied";

// Ending of the first copy kept of a damaged file; later copies add ".2",
// ".3", ... (Platform::DamagedCopyName), so that no copy replaces another.
constexpr const char* kDamagedCopySuffix = ".damaged";

// Reads the whole file. True when it was read (bytes may be empty); false
// when it is missing, or when it exists but cannot be read: the player is
// told, and the file is kept from being written over until it is read again.
// Only regular files of at most Platform::kMaxKeptFileSize bytes are read:
// a larger one is far larger than any the game writes, so it is damaged: it
// is moved aside to a copy name, the player is told, and it reads as
// missing. underLock: the caller holds the file's lock already.
bool ReadPlayerFile(const std::string& path, std::vector<uint8_t>& bytes, bool underLock = false);
// Keeps a copy of a file that was read and found damaged beside it (path +
// ".damaged", or the next free numbered name) before the game replaces it,
// and tells the player the copy's name. The same bytes are copied once. When
// no copy can be made, the file is kept from being written over instead.
void SetAsideDamagedFile(const std::string& path, const std::vector<uint8_t>& bytes);
// False (with a debug line) for a file that may not be written over.
bool MayReplacePlayerFile(const std::string& path);
// Tells the player that the file could not be saved, in the system's words
// (at the end of the run each time, as nothing can save it later).
void ReportFailedSave(const std::string& path, const std::string& error);

// How long a save waits for its file's lock while the game runs: a writer
// holds it for one read and one write. When another program holds it
// longer, the save is deferred instead (nothing is lost and nothing told):
// it is tried again every kDeferredSaveRetryMs, without waiting, until the
// lock is free, and play goes on meanwhile.
constexpr int kPlayLockWaitMs = 500;
constexpr int kDeferredSaveRetryMs = 1000;
// The saves at the end of the run wait this long for the lock; what another
// program keeps locked longer is kept in the file's journal (KeepInJournal)
// and saved at the next start, so that the end never waits on another
// program. A save that fails otherwise then is told each time.
constexpr int kFinalLockWaitMs = 1000;

// The journal beside a player file: what the end of a run could not save
// into it, taken into the game's memory at the next load and removed once a
// save of the file holds it.
std::string PlayerJournalPath(const std::string& path);
// Writes the journal safely (never a half-written one over a good one).
bool WritePlayerJournal(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// Reads the journal of the file when there is one to take (false: none, or
// one that cannot be read, told and left as it is). The file must have been
// read (or be missing): a journal beside a file that could not be read
// stays.
bool ReadPlayerJournal(const std::string& path, std::vector<uint8_t>& bytes);
// A journal read was damaged: set aside (told), so that it is not read
// again.
void SetAsideDamagedJournal(const std::string& path);
// The journal's changes are in memory now: the next save that goes through
// holds them, and removes the journal.
void PlayerJournalTaken(const std::string& path);

// The first step of a save: takes the file's lock (held until the caller's
// lock goes) and reads what the file holds now into bytes, to be merged with
// what this process changed. False when the file may not be written over or
// the lock cannot be had: the failed save is told, or, when another program
// holds the lock and the run goes on, retry is kept to be called again
// later (RetryDeferredPlayerSaves).
// At the end of the run (SetFinalPlayerSaves), keep makes the journal's
// bytes of this process's changes: when the lock cannot be had, they are
// kept in the journal instead (told once, as kept for the next start).
bool LockAndReadPlayerFile(const std::string& path, Platform::KeptFileLock& lock, std::vector<uint8_t>& bytes,
                           std::function<bool()> retry = nullptr,
                           std::function<std::vector<uint8_t>()> keep = nullptr);
// A save of the file went through: a save of it deferred before is done
// with, and a later failure is a new one, told again.
void PlayerFileSaved(const std::string& path);
// Runs the deferred saves that are due (each at most once every
// kDeferredSaveRetryMs of the lock wait clock), without waiting for a lock;
// called on every update of the game.
void RetryDeferredPlayerSaves();
// True while a save of the file waits for its lock.
bool PlayerSaveDeferred(const std::string& path);
// From now on (true) the saves are the last of the run: they wait
// kFinalLockWaitMs and every failure is told. FinishDeferredPlayerSaves
// runs the saves still deferred that way.
void SetFinalPlayerSaves(bool final);
void FinishDeferredPlayerSaves();
