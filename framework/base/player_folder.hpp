// The folder that holds the player's own files (profiles, highscores) and
// the lock that keeps one game to them: empty for the working folder, else a
// folder ending in '/'. Start-up stores it once the working folder is known.
#pragma once

#include <string>

namespace Orvo {

void SetPlayerFolder(const std::string& folder);
std::string GetPlayerFolder();

// Why the program has no folder it can keep the player's files in (empty
// when it has one): the player files are then neither read nor written.
void SetPlayerFolderProblem(const std::string& why);
std::string GetPlayerFolderProblem();

}  // namespace Orvo
