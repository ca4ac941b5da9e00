#include "game/profile/highscores.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/base/debug_printf.hpp"
#include "game/profile/player_files.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/atomic_file.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"

HighscoreEntry gHighscores[kHighscoreCount];

namespace {

// The table as this process last read or wrote it: the entries in memory
// that it lacks are the ones this process entered since.
HighscoreEntry gHighscoreBase[kHighscoreCount];
// The entries of the file that a clear here removed and that no save has
// taken out of the file yet: a clear is this process's change, and it wins
// over the file as a deletion does.
std::vector<HighscoreEntry> gClearedEntries;

bool SameEntry(const HighscoreEntry& a, const HighscoreEntry& b)
{
    return a.score == b.score && std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

// The table of a file image: at most its first 240 bytes, names cut to 19.
void TakeTable(const std::vector<uint8_t>& bytes, HighscoreEntry (&table)[kHighscoreCount])
{
    std::fill(std::begin(table), std::end(table), HighscoreEntry{});
    std::memcpy(table, bytes.data(), std::min(bytes.size(), sizeof table));
    for (HighscoreEntry& entry : table)
        entry.name[sizeof entry.name - 1] = 0;
}

// The table the file holds now (another process may have entered scores
// since this one read it) with the entries this process entered since: the
// ten best, an equal score of the file's staying ahead of this process's.
void MergeHighscores(const HighscoreEntry (&file)[kHighscoreCount])
{
    std::vector<HighscoreEntry> entered;
    std::vector<HighscoreEntry> base(std::begin(gHighscoreBase), std::end(gHighscoreBase));
    for (const HighscoreEntry& mine : gHighscores) {
        if (mine.score == 0)
            continue;
        auto known = std::find_if(base.begin(), base.end(), [&](const HighscoreEntry& b) { return SameEntry(b, mine); });
        if (known != base.end())
            base.erase(known);
        else
            entered.push_back(mine);
    }
    std::vector<HighscoreEntry> cleared = gClearedEntries;
    std::vector<HighscoreEntry> merged;
    for (const HighscoreEntry& entry : file) {
        if (entry.score == 0)
            continue;
        // An entry cleared here goes, once for each time it was cleared;
        // one another process entered since stays.
        auto gone = std::find_if(cleared.begin(), cleared.end(), [&](const HighscoreEntry& c) { return SameEntry(c, entry); });
        if (gone != cleared.end()) {
            cleared.erase(gone);
            continue;
        }
        merged.push_back(entry);
    }
    merged.insert(merged.end(), entered.begin(), entered.end());
    std::stable_sort(merged.begin(), merged.end(),
                     [](const HighscoreEntry& a, const HighscoreEntry& b) { return a.score > b.score; });
    merged.resize(std::min<size_t>(merged.size(), kHighscoreCount));
    std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
    std::copy(merged.begin(), merged.end(), gHighscores);
}

// The journal of the changes a save at the end could not write: "ORVOHJR1",
// the table in memory, the table as this process last read or wrote it
// (240 bytes each), a u32 count and the entries cleared here that the file
// still held (24 bytes each).
constexpr char kHighscoreJournalSignature[8] = {'O', 'R', 'V', 'O', 'H', 'J', 'R', '1'};

std::vector<uint8_t> HighscoreJournal()
{
    std::vector<uint8_t> out(kHighscoreJournalSignature, kHighscoreJournalSignature + sizeof kHighscoreJournalSignature);
    auto put = [&out](const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    put(gHighscores, sizeof gHighscores);
    put(gHighscoreBase, sizeof gHighscoreBase);
    const uint32_t cleared = uint32_t(gClearedEntries.size());
    put(&cleared, sizeof cleared);
    put(gClearedEntries.data(), gClearedEntries.size() * sizeof(HighscoreEntry));
    return out;
}

// Takes the journal an earlier run's end left: its entries merged over the
// table the file holds now (gHighscores, just loaded), as its save would
// have; they are this run's to save. False when there was none to take.
bool TakeHighscoreJournal(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadPlayerJournal(path, bytes))
        return false;
    constexpr size_t kTables = 2 * sizeof gHighscores;
    constexpr size_t kHead = sizeof kHighscoreJournalSignature;
    uint32_t cleared = 0;
    if (bytes.size() >= kHead + kTables + sizeof cleared)
        std::memcpy(&cleared, bytes.data() + kHead + kTables, sizeof cleared);
    if (bytes.size() < kHead + kTables + sizeof cleared || std::memcmp(bytes.data(), kHighscoreJournalSignature, kHead) != 0 ||
        cleared > kHighscoreCount * 64 ||
        bytes.size() != kHead + kTables + sizeof cleared + size_t(cleared) * sizeof(HighscoreEntry)) {
        SetAsideDamagedJournal(path);
        return false;
    }
    HighscoreEntry file[kHighscoreCount];
    std::copy(std::begin(gHighscores), std::end(gHighscores), file);
    const std::vector<uint8_t> mine(bytes.begin() + kHead, bytes.begin() + kHead + sizeof gHighscores);
    const std::vector<uint8_t> base(bytes.begin() + kHead + sizeof gHighscores, bytes.begin() + kHead + kTables);
    TakeTable(mine, gHighscores);
    TakeTable(base, gHighscoreBase);
    std::vector<HighscoreEntry> journalCleared(cleared);
    std::memcpy(journalCleared.data(), bytes.data() + kHead + kTables + sizeof cleared,
                journalCleared.size() * sizeof(HighscoreEntry));
    for (HighscoreEntry& entry : journalCleared)
        entry.name[sizeof entry.name - 1] = 0;
    gClearedEntries = journalCleared;
    MergeHighscores(file);
    // The file as read is the base now; the entries cleared that it still
    // holds stay cleared for the save.
    std::copy(std::begin(file), std::end(file), gHighscoreBase);
    gClearedEntries.clear();
    for (const HighscoreEntry& entry : file) {
        auto gone = std::find_if(journalCleared.begin(), journalCleared.end(),
                                 [&](const HighscoreEntry& c) { return entry.score != 0 && SameEntry(c, entry); });
        if (gone == journalCleared.end())
            continue;
        gClearedEntries.push_back(*gone);
        journalCleared.erase(gone);
    }
    PlayerJournalTaken(path);
    return true;
}

}  // namespace

bool LoadHighscores(const std::string& path)
{
    std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
    std::fill(std::begin(gHighscoreBase), std::end(gHighscoreBase), HighscoreEntry{});
    gClearedEntries.clear();
    std::vector<uint8_t> bytes;
    const bool read = ReadPlayerFile(path, bytes);
    // A file that exists and could not be read is neither replaced nor
    // merged: its journal stays with it.
    if (!read && Platform::FileExists(path))
        return false;
    if (!bytes.empty()) {
        TakeTable(bytes, gHighscores);
        // A table of another size was not read whole: it is kept beside the
        // file before the next entry replaces it.
        if (bytes.size() != sizeof gHighscores)
            SetAsideDamagedFile(path, bytes);
        std::copy(std::begin(gHighscores), std::end(gHighscores), gHighscoreBase);
    }
    // Entries an earlier run's end could not save are saved now.
    if (TakeHighscoreJournal(path)) {
        SaveHighscores(path);
        return true;
    }
    return !bytes.empty();
}

bool SaveHighscores(const std::string& path)
{
    // Locked from the read of what the file holds now to the write.
    Platform::HeldFileProblems held;  // told once the lock is let go
    Platform::KeptFileLock lock;
    std::vector<uint8_t> bytes;
    if (!LockAndReadPlayerFile(path, lock, bytes, [path] { return SaveHighscores(path); }, HighscoreJournal))
        return false;
    if (!bytes.empty()) {
        if (bytes.size() != sizeof gHighscores)
            SetAsideDamagedFile(path, bytes);
        if (!MayReplacePlayerFile(path))
            return false;
        HighscoreEntry file[kHighscoreCount];
        TakeTable(bytes, file);
        MergeHighscores(file);
    }
    std::string error;
    if (!Platform::WriteFileAtomically(path, gHighscores, sizeof gHighscores, &error)) {
        ReportFailedSave(path, error);
        return false;
    }
    std::copy(std::begin(gHighscores), std::end(gHighscores), gHighscoreBase);
    gClearedEntries.clear();
    PlayerFileSaved(path);
    return true;
}

void ClearHighscores()
{
    // What the file held as this process last saw it is what the player
    // cleared; the next save takes it out of the file.
    for (const HighscoreEntry& entry : gHighscoreBase)
        if (entry.score != 0)
            gClearedEntries.push_back(entry);
    std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
    std::fill(std::begin(gHighscoreBase), std::end(gHighscoreBase), HighscoreEntry{});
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
    // The save merges the scores another process entered meanwhile: the
    // place is the one the entry holds in the table written.
    if (SaveHighscores(path)) {
        // Equal entries stay ahead of it: it is the last that matches.
        place = -1;
        for (int i = 0; i < kHighscoreCount; ++i)
            if (SameEntry(gHighscores[i], incoming))
                place = i;
    }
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
