// The highscore table: the ten best scores with the players' names, best
// first, kept in "highscore.dat" (exactly ten 24-byte entries), and the
// score text with thousands separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/profile/player_files.hpp"

constexpr const char* kHighscoreFileName = "highscore.dat";
constexpr int kHighscoreCount = 10;
constexpr size_t kScoreTextSize = 32;

struct HighscoreEntry {
    char name[20] = {};
    uint32_t score = 0;  // 0: an empty entry
};
static_assert(sizeof(HighscoreEntry) == 24);

extern HighscoreEntry gHighscores[kHighscoreCount];

// Empties the table and takes at most 240 bytes of the file into it (names
// cut to 19 bytes); false when the file is missing, empty or unreadable (an
// unreadable one is then never saved over). A file of another size is copied
// aside first, as damaged.
bool LoadHighscores(const std::string& path = PlayerFilePath(kHighscoreFileName));
// Writes the whole table atomically; false (told to the player) when it
// could not be written, and false when the file was found unreadable.
bool SaveHighscores(const std::string& path = PlayerFilePath(kHighscoreFileName));
// Empties the table in memory (the highscore dialog's clear). The file is
// not written here; the next save (AddHighscore) takes the entries cleared
// out of it, keeping those another process entered since this one last
// read or wrote it.
void ClearHighscores();
// Enters the current profile's name and score: an equal score stays ahead,
// the entries below move down one place and the tenth drops out. The place
// taken (1-10), then the file is written; 0 when the score is 0, there is no
// current profile or the score did not enter.
int AddHighscore(const std::string& path = PlayerFilePath(kHighscoreFileName));
// The score in decimal with "," between groups of three digits, into the
// caller's buffer.
void FormatScore(uint32_t score, char (&text)[kScoreTextSize]);
