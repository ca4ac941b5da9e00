// The user's own folders by the XDG base directory rules: the data home
// (for the player's files) and the configuration home (for the settings).
// Each is the first usable of its candidates: the variable's folder when it
// is an absolute path, else the home folder's default ($HOME, else the home
// of the user's entry in the system's user list). A candidate is usable when
// the folder asked for below it exists or could be made (mode 0700) and a
// file can be made in it; an unusable one is passed over for the next, so that
// the program never keeps its files in a folder it cannot write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct UserFolder {
    // The folder, without a trailing '/'; empty when no candidate is usable.
    std::string path;
    // Why each candidate before the one taken (all of them when none was)
    // was passed over, in words, one a candidate ("XDG_DATA_HOME
    // (\"data\") is not an absolute path", "/home/u/.local/share/x:
    // Permission denied").
    std::vector<std::string> passedOver;
    // The passed-over causes joined into one text ("; " between them).
    std::string Problem() const;
};

// The folder sub (a relative path, may be empty) below the user's data
// home: $XDG_DATA_HOME, else $HOME/.local/share, else the user entry's
// home + "/.local/share". With make, the folder is made when missing;
// without, only checked (nothing is made: a file is made and removed again
// in the nearest folder that exists).
UserFolder UserDataFolder(std::string_view sub, bool make);
// The same below the configuration home: $XDG_CONFIG_HOME, else
// $HOME/.config, else the user entry's home + "/.config".
UserFolder UserConfigFolder(std::string_view sub, bool make);

// Makes the folder (its missing parents too, mode 0700) and checks that a
// file can be made in it, by making and removing one: a test that holds
// for every user, the superuser too (to whom every mode allows writing,
// but not a read-only file system, a file in a folder's place or a
// missing parent that cannot be made). False with why (the system's words,
// after the path they concern) when it is not usable.
bool MakeWritableFolder(const std::string& folder, std::string& why);
// The same check without making anything: a missing folder passes when the
// nearest folder above it that exists takes a new file.
bool CheckWritableFolder(const std::string& folder, bool make, std::string& why);

// Test hook: the home folder of the user's entry in the system's user list,
// asked for when HOME is not set (null: the system's entry).
using UserEntryHomeLookup = std::string (*)();
void SetUserEntryHomeLookup(UserEntryHomeLookup lookup);

}  // namespace Platform
