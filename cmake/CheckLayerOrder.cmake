# Checks that every include of the layers' sources runs down the layer order.
#   cmake -DROOT=<source dir> -DFRAMEWORK_LAYERS=a,b,... -DGAME_LAYERS=c,d,...
#         [-DPLATFORM_FOLDERS=e,f,...] -P CheckLayerOrder.cmake
# The order is platform, then the framework's layers, then the game's, each
# list bottom up. A source of platform/, framework/<layer>/ or game/<layer>/
# may include its own layer and the layers before it; it never includes a
# later layer, nor tools, tests or anything else outside the layers. A folder
# of framework/ or game/ that is missing from the lists is reported too, and
# so is a source of platform/ outside its folders (PLATFORM_FOLDERS).
# The game program's entry (a source directly in game/) stands above every
# layer: it may include them all, but nothing outside them.
# The application object (gAppBase and its header) belongs to the last game
# layer, the screens, and the entry: the game's layers below them reach the
# application through the game services (game/world/game_services.hpp).
# Prints every offending include or use and fails when there is one.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT FRAMEWORK_LAYERS OR NOT GAME_LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=dir -DFRAMEWORK_LAYERS=a,b -DGAME_LAYERS=c,d -P CheckLayerOrder.cmake")
endif()

set(order platform)
string(REPLACE "," ";" _framework "${FRAMEWORK_LAYERS}")
string(REPLACE "," ";" _game "${GAME_LAYERS}")
foreach(layer ${_framework})
  list(APPEND order framework/${layer})
endforeach()
foreach(layer ${_game})
  list(APPEND order game/${layer})
endforeach()
list(LENGTH order _outside)  # the rank of anything above every layer
string(REPLACE "," ";" _platform_folders "${PLATFORM_FOLDERS}")
list(GET _game -1 _top_game)
list(FIND order game/${_top_game} _top_game_rank)

# The layer folder of a path relative to ROOT ("" outside the layers) and its
# rank in the order (_outside for a folder that is not a layer).
function(layer_of path out_folder out_rank)
  set(folder "")
  if(path MATCHES "^platform/")
    set(folder platform)
  elseif(path MATCHES "^((framework|game)/[^/]+)/")
    set(folder ${CMAKE_MATCH_1})
  endif()
  list(FIND order "${folder}" rank)
  if(rank EQUAL -1)
    set(rank ${_outside})
  endif()
  set(${out_folder} "${folder}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/platform/*.[ch] ${ROOT}/platform/*.[ch]pp
  ${ROOT}/framework/*.[ch] ${ROOT}/framework/*.[ch]pp
  ${ROOT}/game/*.[ch] ${ROOT}/game/*.[ch]pp)
list(SORT sources)

set(offences "")
set(checked 0)
foreach(source ${sources})
  layer_of(${source} folder rank)
  if(_platform_folders AND source MATCHES "^platform/")
    set(_platform_folder "")
    if(source MATCHES "^platform/([^/]+)/")
      set(_platform_folder ${CMAKE_MATCH_1})
    endif()
    if(NOT _platform_folder IN_LIST _platform_folders)
      list(APPEND offences "${source}: not in one of platform's folders (${PLATFORM_FOLDERS})")
    endif()
  endif()
  if(source MATCHES "^game/[^/]+$")
    set(folder "the game's entry")
    math(EXPR rank "${_outside} - 1")
  elseif(rank EQUAL _outside)
    list(APPEND offences "${source}: its folder ${folder} is not in the layer order")
    continue()
  endif()
  if(folder MATCHES "^game/" AND rank LESS _top_game_rank)
    file(STRINGS ${ROOT}/${source} uses REGEX "gAppBase|framework/app/orvo_app_base[.]hpp")
    foreach(line ${uses})
      # Shown without its semicolons, which would split the list entry.
      string(REPLACE ";" "" line "${line}")
      string(STRIP "${line}" line)
      list(APPEND offences "${source}: ${line}  (${folder} must not use the application object)")
    endforeach()
  endif()
  get_filename_component(dir ${source} DIRECTORY)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(included ${CMAKE_MATCH_1})
    # A name beside the including file stands for that file.
    if(EXISTS ${ROOT}/${dir}/${included})
      file(RELATIVE_PATH included ${ROOT} ${ROOT}/${dir}/${included})
    endif()
    layer_of(${included} to_folder to_rank)
    math(EXPR checked "${checked} + 1")
    if(to_rank GREATER rank)
      if(to_folder STREQUAL "")
        set(to_folder "outside the layers")
      endif()
      list(APPEND offences "${source}: ${line}  (${folder} must not include ${to_folder})")
    endif()
  endforeach()
endforeach()

list(LENGTH sources _count)
if(offences)
  list(LENGTH offences _bad)
  list(JOIN offences "\n  " _text)
  list(JOIN order " < " _order)
  message(FATAL_ERROR "${_bad} include(s) or use(s) run against the layer order "
    "(${_order}):\n  ${_text}")
endif()
message(STATUS "layer order holds: ${checked} includes in ${_count} files")
