// Sound file readers (WAV, MP3, Ogg Vorbis, AU) that turn a file into the
// buffer of a sound id, and the cache of decoded sounds: every decoded MP3,
// Ogg or AU source is written back as a WAV file under "cached" in the
// application-data folder, with a "dep " chunk naming the source and its
// time (a changed source makes the entry stale) and an "xor " chunk holding
// the mask XORed into the stored samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/audio.hpp"

namespace Orvo {

class DSoundManager;

// The one-byte mask the cache writer XORs into stored samples. Readers take
// the mask from the file's "xor " chunk, never from here.
constexpr uint8_t kSoundCacheXorMask = 0xA5;

// Everything of a cache file before its masked samples: "RIFF"/"WAVE", the
// PCM "fmt " chunk, the "dep " chunk naming the source (at most 255 bytes,
// which the caller checks) with its last-write time, the "xor " chunk and
// the "data" chunk's head for dataBytes bytes of samples.
std::vector<uint8_t> SoundCacheHeader(const Platform::PcmFormat& format, const std::string& source,
                                      uint32_t dataBytes);

// Each reads one file (path with extension) into the id's buffer: false when
// the file is missing, not of its kind, or damaged; the id is then left
// without a sound.
bool LoadWAV(DSoundManager& manager, int id, const std::string& path);
bool LoadMP3(DSoundManager& manager, int id, const std::string& path);
bool LoadOGG(DSoundManager& manager, int id, const std::string& path);
bool LoadAU(DSoundManager& manager, int id, const std::string& path);

// Writes the id's sound as a cache file naming the source it came from.
// False when the path is empty, the id has no sound, the source name is
// longer than the 255 bytes a reader takes back, or the file cannot be
// written (a good file is never left half-written).
bool WriteWAVCache(DSoundManager& manager, const std::string& cachePath, int id,
                   const std::string& sourcePath);

// The cache file of a sound name (without extension): the application-data
// folder + "cached\" + name + ".wav". Empty (no cache) for names of 2
// characters or fewer, absolute names ("/...", "\...", "c:...") and names
// with a ".." component, and when no application-data folder could be set
// (none of the user's data homes can be written).
std::string GetSoundCachePath(const std::string& name);

}  // namespace Orvo
