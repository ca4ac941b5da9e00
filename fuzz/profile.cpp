// Fuzzes the player files' readers: the input is taken as a profile file
// image, as a highscore file, and as the journal of each beside a missing
// file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "game/profile/highscores.hpp"
#include "game/profile/player_profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ParseProfiles(data, size)) {
        // What the game indexes with must be in range after a load.
        for (const auto& p : gProfiles) {
            if (p->currentStage >= kStageCount || p->currentLevel >= kLevelsPerStage || p->name[19] != 0)
                __builtin_trap();
        }
        if (gCurrentProfile == nullptr)
            __builtin_trap();
    }
    const std::string path = OrvoFuzz::WriteInputFile(data, size, "highscore.dat");
    if (!path.empty()) {
        LoadHighscores(path);
        char text[kScoreTextSize];
        for (const HighscoreEntry& e : gHighscores)
            FormatScore(e.score, text);
        // A damaged file is copied aside beside it: one copy an input would
        // fill the folder over a round.
        OrvoFuzz::RemoveScratchFilesBut("highscore.dat");
    }
    // The journals: taken into memory and saved, or set aside as damaged.
    for (const char* name : {"profile.dat", "highscore.dat"}) {
        const std::string journal = OrvoFuzz::WriteInputFile(data, size, std::string(name) + ".journal");
        if (journal.empty())
            continue;
        const std::string file = journal.substr(0, journal.size() - 8);
        if (name[0] == 'p')
            LoadProfiles(file);
        else
            LoadHighscores(file);
        OrvoFuzz::RemoveScratchFilesBut("");
    }
    ClearProfiles();
    gCurrentProfile = nullptr;
    return 0;
}
