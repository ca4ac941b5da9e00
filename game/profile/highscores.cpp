#include "game/profile/highscores.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/base/debug_printf.hpp"
#include "game/profile/player_files.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"

HighscoreEntry gHighscores[kHighscoreCount];

bool LoadHighscores(const std::string& path)
{
    std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
    std::vector<uint8_t> bytes;
    if (!ReadPlayerFile(path, bytes) || bytes.empty())
        return false;
    std::memcpy(gHighscores, bytes.data(), std::min(bytes.size(), sizeof gHighscores));
    // A table of another size was not read whole: it is kept beside the file
    // before the next entry replaces it.
    if (bytes.size() != sizeof gHighscores)
        SetAsideDamagedFile(path, bytes);
    for (HighscoreEntry& entry : gHighscores)
        entry.name[sizeof entry.name - 1] = 0;
    return true;
}

bool SaveHighscores(const std::string& path)
{
    if (!MayReplacePlayerFile(path))
        return false;
    std::string error;
    if (Platform::WriteFileAtomically(path, gHighscores, sizeof gHighscores, &error))
        return true;
    ReportFailedSave(path, error);
    return false;
}

int AddHighscore(const std::string& path)
{
    if (gCurrentProfile == nullptr || gCurrentProfile->score == 0)
        return 0;
    HighscoreEntry incoming;
    std::memcpy(incoming.name, gCurrentProfile->name, sizeof incoming.name);
    incoming.name[sizeof incoming.name - 1] = 0;
    incoming.score = gCurrentProfile->score;

    int place = 0;
    while (place < kHighscoreCount && gHighscores[place].score != 0 && gHighscores[place].score >= incoming.score)
        ++place;
    if (place == kHighscoreCount)
        return 0;
    // The new entry takes its place; each displaced entry moves one down
    // until an empty one is displaced or the table ends.
    HighscoreEntry carried = incoming;
    for (int i = place; i < kHighscoreCount; ++i) {
        std::swap(carried, gHighscores[i]);
        if (carried.score == 0)
            break;
    }
    SaveHighscores(path);
    return place + 1;
}

void FormatScore(uint32_t score, char (&text)[kScoreTextSize])
{
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%u", score);
    int out = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            text[out++] = ',';
        text[out++] = digits[i];
    }
    text[out] = 0;
}
