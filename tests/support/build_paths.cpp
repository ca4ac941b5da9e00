/*
 * Turns macros set on the compiler's command line into functions, so callers need only the header;
 * no macro has a default here, and a missing definition stops the compile.
 */
#include "tests/support/build_paths.hpp"

namespace TestSupport {

const char* GameDataDir() { return ORVO_BUILD_GAMEDATA_DIR; }
const char* LevelsDir() { return ORVO_SOURCE_LEVELS_DIR; }
const char* GameProgram() { return ORVO_BUILD_GAME_PROGRAM; }
const char* SampleAppProgram() { return ORVO_BUILD_SAMPLEAPP; }
const char* DataGenProgram() { return ORVO_BUILD_DATAGEN; }
const char* OggEncoderProgram() { return ORVO_BUILD_OGG_ENCODER; }
const char* ModValProgram() { return ORVO_BUILD_MODVAL_PROGRAM; }
const char* ModValSource() { return ORVO_BUILD_MODVAL_SOURCE; }
const char* RunScript() { return ORVO_BUILD_RUN_SCRIPT; }
// Handed over as one unsplit string; the caller separates the pairs.
const char* HelpPrograms() { return ORVO_BUILD_HELP_PROGRAMS; }
const char* TestSources() { return ORVO_BUILD_TEST_SOURCES; }

}  // namespace TestSupport
