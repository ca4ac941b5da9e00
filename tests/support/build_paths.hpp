// Where the build put the programs and the generated data that tests run and
// read. Only build_paths.cpp is compiled with these absolute paths, so every
// other test source compiles to the same object in any checkout and the
// compiler cache serves it to a fresh clone.
#pragma once

namespace TestSupport {

// The generated sample game ("<build>/gamedata").
const char* GameDataDir();
// The levels kept as editor maps ("<source>/data/levels").
const char* LevelsDir();
// Programs of the build, by their full paths.
const char* GameProgram();
const char* SampleAppProgram();
const char* DataGenProgram();
const char* OggEncoderProgram();
const char* ModValProgram();
// The source of the tunable-values program, which its tests edit a copy of.
const char* ModValSource();
// The run command (scripts/run.sh) of the source tree.
const char* RunScript();
// Every program the build makes, as "name=path" pairs split by '|'.
const char* HelpPrograms();
// The tests' source folder ("<source>/tests"), for fixture files kept there.
const char* TestSources();

}  // namespace TestSupport
