# Run as a script after a test program links:
#   cmake -DPROGRAM=<test program> -DOUTPUT=<file> -DWORKING_DIR=<folder>
#         -DCASE_TIMEOUT=<seconds> -DSUITE_TIMEOUT=<seconds>
#         -DCASE_BY_CASE=<suite,suite,...> [-DONLY_SUITES=<regex>]
#         [-DALL_CASES=ON] [-DENVIRONMENT=<NAME=value|NAME=value...>]
#         -P OrvoTestSuites.cmake
# Lists the program's GoogleTest cases and writes to OUTPUT the CTest tests
# that run them: one test per test suite, which runs every case of the suite
# in one process (--gtest_filter=<suite>.*), so that a program of many small
# cases starts once per suite rather than once per case. A failing suite's
# output names each failing case ("[  FAILED  ] <suite>.<case>"). The suites
# in CASE_BY_CASE get one test per case instead: their cases need a process
# of their own, or each takes long enough to be worth running in parallel.
# With ALL_CASES every case is a test of its own. Each test runs with the
# variables of ENVIRONMENT set, whatever the environment ctest runs in.
cmake_minimum_required(VERSION 3.25)
foreach(var PROGRAM OUTPUT WORKING_DIR CASE_TIMEOUT SUITE_TIMEOUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "OrvoTestSuites.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "," ";" CASE_BY_CASE "${CASE_BY_CASE}")
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  RESULT_VARIABLE result
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# Quotes a value for a CTest script: brackets hold any text as it stands.
function(orvo_bracket out value)
  set(equals "")
  while(value MATCHES "\\]${equals}\\]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

orvo_bracket(program_q "${PROGRAM}")
orvo_bracket(dir_q "${WORKING_DIR}")
orvo_bracket(environment_q "${ENVIRONMENT}")
set(script "# Generated from ${PROGRAM} --gtest_list_tests\n")
set(suite "")

macro(orvo_add_test name filter timeout)
  orvo_bracket(name_q "${name}")
  orvo_bracket(filter_q "--gtest_filter=${filter}")
  string(APPEND script
    "add_test(${name_q} ${program_q} ${filter_q})\n"
    "set_tests_properties(${name_q} PROPERTIES WORKING_DIRECTORY ${dir_q} TIMEOUT ${timeout}"
    " ENVIRONMENT ${environment_q})\n")
endmacro()

# The listing: "<suite>." on a line of its own, then its cases indented by
# two spaces; either may be followed by a comment ("  # GetParam() = ..."),
# dropped first since a parameter's text may hold any character.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(ONLY_SUITES AND NOT suite MATCHES "${ONLY_SUITES}")
      # Its cases are skipped too.
      set(suite "")
    elseif(NOT ALL_CASES AND NOT suite IN_LIST CASE_BY_CASE)
      orvo_add_test("${suite}.*" "${suite}.*" ${SUITE_TIMEOUT})
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "" AND (ALL_CASES OR suite IN_LIST CASE_BY_CASE))
    set(case "${CMAKE_MATCH_1}")
    if(NOT case MATCHES "^DISABLED_")
      orvo_add_test("${suite}.${case}" "${suite}.${case}" ${CASE_TIMEOUT})
    endif()
  endif()
endforeach()

file(WRITE "${OUTPUT}" "${script}")
