# Checks that the map's property ids are written by their names.
#   cmake -DROOT=<source dir> -P CheckMapVocabulary.cmake
# The ids are named once: the object model's in game/world/property_ids.hpp,
# each level object's in an enum beside its class (game/objects,
# game/effects). Everywhere else they are written by those names:
# - a property reader of the game (a source defining a Transfer) neither
#   switches on nor compares a bare number;
# - the map writer's property makers (Byte, U16, ..., String), the decor's
#   Real and the tests' SetProperty never take a bare number as the id, in
#   the generator, the map writer, the game's and the tools' tests, the
#   benchmarks and the fuzz targets.
# Prints every offending line and fails when there is one.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=dir -P CheckMapVocabulary.cmake")
endif()

set(offences "")

# Shown without semicolons, which would split the list entry.
function(add_offence source line why)
  string(REPLACE ";" "" line "${line}")
  string(STRIP "${line}" line)
  set(offences ${offences} "${source}: ${line}  (${why})" PARENT_SCOPE)
endfunction()

# Every line of the source that matches the pattern is an offence.
function(add_matching_lines source pattern)
  file(STRINGS ${ROOT}/${source} lines REGEX "${pattern}")
  foreach(line ${lines})
    add_offence(${source} "${line}" "a property id by number")
  endforeach()
  set(offences ${offences} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE readers RELATIVE ${ROOT} ${ROOT}/game/*.cpp)
list(SORT readers)
set(reader_count 0)
foreach(source ${readers})
  file(STRINGS ${ROOT}/${source} defines REGEX "::Transfer[(]uint16_t")
  if(NOT defines)
    continue()
  endif()
  math(EXPR reader_count "${reader_count} + 1")
  add_matching_lines(${source} "case [0-9]+:|(propertyId|[^A-Za-z0-9_]id) *[!=<>]=? *[0-9]")
endforeach()

set(writers "")
foreach(folder tools/datagen tools/mapwriter tests/game tests/tools tests/integration tests/support bench fuzz)
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.hpp)
  list(APPEND writers ${found})
endforeach()
list(SORT writers)
foreach(source ${writers})
  add_matching_lines(${source}
    "(^|[^A-Za-z0-9_])(Byte|U16|I16|U32|I32|Float|String|Real)[(] *[0-9]+ *,|SetProperty[(][^,()]+, *[0-9]+ *,")
endforeach()

list(LENGTH writers writer_count)
if(offences)
  list(LENGTH offences _bad)
  list(JOIN offences "\n  " _text)
  message(FATAL_ERROR "${_bad} line(s) write a map property id as a bare number; name it from "
    "game/world/property_ids.hpp or the object's own header:\n  ${_text}")
endif()
message(STATUS "map vocabulary holds: ${reader_count} property readers, ${writer_count} map-writing files")
