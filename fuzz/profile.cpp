// Fuzzes the player files' readers: the input is taken as a profile file
// image and as a highscore file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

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
    static const std::string path = "/tmp/orvo_fuzz_highscore_" + std::to_string(getpid()) + ".dat";
    if (FILE* file = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, file);
        fclose(file);
        LoadHighscores(path);
        char text[kScoreTextSize];
        for (const HighscoreEntry& e : gHighscores)
            FormatScore(e.score, text);
    }
    ClearProfiles();
    gCurrentProfile = nullptr;
    return 0;
}
