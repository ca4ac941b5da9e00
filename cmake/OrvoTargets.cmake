# orvo_library(<target> <folder> [RECURSE])
# A static library made of every .cpp file in <folder> (and its subfolders
# with RECURSE). Sources are found by glob so that a new file only needs to be
# put in its folder. A folder without sources yet gives an empty library.
function(orvo_library target folder)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(NOT srcs)
    # A layer with no code yet still links as an (empty) static library.
    set(srcs ${CMAKE_BINARY_DIR}/empty/${target}.cpp)
    file(WRITE ${srcs} "// ${folder} has no sources yet\n")
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()

# orvo_layer(<target> <folder>)
# The next layer up: an orvo_library that links every layer made before it
# (ORVO_LAYER_TARGETS, in the caller's scope, lists them bottom up and gets
# the new one appended).
function(orvo_layer target folder)
  orvo_library(${target} ${folder})
  target_link_libraries(${target} PUBLIC ${ORVO_LAYER_TARGETS})
  set(ORVO_LAYER_TARGETS ${ORVO_LAYER_TARGETS} ${target} PARENT_SCOPE)
endfunction()

# orvo_test_dir(<folder> [RECURSE]) builds one GoogleTest binary from the .cpp
# files of a tests folder (and of its subfolders with RECURSE), linked against
# every layer.
function(orvo_test_dir folder)
  if("RECURSE" IN_LIST ARGN)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${folder})
  string(REPLACE "/" "_" name "test_${rel}")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE orvo_all testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test source instantiates much of GoogleTest and GoogleMock again;
  # compiled a few at a time as one unit, they share that work.
  if(ORVO_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVO_UNITY_BATCH})
  endif()
  # A test's own limit wins over ctest's --timeout: the sanitizer build runs
  # the longest program tests several times slower, so it gets the longer one.
  if(ORVO_SANITIZE)
    set(test_timeout 900)
  else()
    set(test_timeout 300)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${test_timeout})
endfunction()
