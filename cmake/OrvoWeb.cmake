# The browser build: the game program compiled by emscripten to WebAssembly
# (orvogame.js, .wasm and .worker.js), which the page of web/ starts.
# scripts/web.sh configures it with the browser libraries it builds, packs
# the data and assembles the page.
#
# - Threads: the loading and cursor threads run as browser threads (web
#   workers sharing the program's memory), so the page must be served with
#   the cross-origin isolation headers (scripts/web.sh --serve sends them).
#   A pool of workers is started with the page: a thread can only start on
#   a worker that is already there while the game's loop holds the browser's
#   main thread. Six: the loading, cursor and sound mixer threads and the
#   single instance listener, with room to spare.
# - The main loop: the game keeps its own loop; the compiler's asynchronous
#   unwinding lets a call inside it give the browser its turn and resume
#   (platform/web). Every function that may be on the stack at such a turn
#   saves and restores itself around its calls, and the compiler takes for
#   such a function any that calls through a pointer or through JavaScript
#   (a call that may throw), or calls one that does: most of the program,
#   the drawing included. web_asyncify_remove.txt names what is left plain,
#   functions that never reach a turn of the browser whatever they call:
#   the thread library's service of calls queued for the main thread (file
#   system calls of other threads, the page's JavaScript), through which
#   every lock and so every allocation counted; operator new (it calls the
#   new-handler, which the program never sets); the run-time's guards of
#   statics and thread-local destructors; and the software device's
#   rasterizer below its locked target (platform/draw/soft3d: the span
#   loops over its pixel rows, which call only the span kernels). A function
#   named there that did reach a turn would break the page: a build with
#   -sASSERTIONS=1 traps where a plain function sees one. A name that no
#   longer matches is only warned of (the link says so) and costs speed.
# - Exceptions: the code catches a few (the 3D device's capability test,
#   missing resources), so they are compiled in (scripts/web.sh passes
#   -fexceptions) rather than turned into aborts as the compiler does by
#   default.
# - Files: the data package is the working folder (/game); the player's
#   files live in /save, kept in the browser's IndexedDB.
set(ORVO_WEB_LINK_OPTIONS
  -pthread
  -fexceptions
  -sPTHREAD_POOL_SIZE=6
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_REMOVE=@${CMAKE_CURRENT_LIST_DIR}/web_asyncify_remove.txt"
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=268435456
  -sMAXIMUM_MEMORY=2147483648
  -sTOTAL_STACK=8388608
  -sDEFAULT_PTHREAD_STACK_SIZE=2097152
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web,worker
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','IDBFS','addRunDependency','removeRunDependency']"
  # SDL's browser audio calls two functions of the compiler's JavaScript
  # library, which are linked only when named; their names begin with a
  # dollar sign, which the build's shell would take, so they are in a file.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/web_library_functions.json"
  -sMINIFY_HTML=0
  # The page's side of the sound output (platform/web/web_audio.cpp).
  "--js-library=${PROJECT_SOURCE_DIR}/platform/web/web_audio.js")
# ORVO_WEB_PROFILING=ON keeps the functions' names in the program, so that
# the browser's profiler names them (the code is the same).
option(ORVO_WEB_PROFILING "Keep function names in the browser program for profiling" OFF)
if(ORVO_WEB_PROFILING)
  list(APPEND ORVO_WEB_LINK_OPTIONS --profiling-funcs)
endif()
target_link_options(orvogame PRIVATE ${ORVO_WEB_LINK_OPTIONS})
set_target_properties(orvogame PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${PROJECT_SOURCE_DIR}/platform/web/web_audio.js;${CMAKE_CURRENT_LIST_DIR}/web_asyncify_remove.txt")

# WebAssembly's 128-bit vector instructions for the platform layer: its
# SSE2 code paths (the software device's 4-pixel span loops, where the
# frames' time goes) compile as they are to them through the compiler's
# SSE2 header, so they compute what they compute natively; at -O3, which
# the compiler's loop unrolling takes from. Browsers without
# them (before 2021) cannot run the page.
target_compile_options(platform PRIVATE -msimd128 -msse2 -O3)
target_link_options(orvogame PRIVATE -msimd128)
# The software device's 8-pixel span kernels, which natively take AVX2, in
# two of those vectors a step (platform/draw/soft3d/soft_spans_wasm.cpp):
# a unit of its own, as the native ones are, its helpers being file-local.
# Those of AVX2 (soft_spans_avx2.cpp) are not compiled here.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/draw/soft3d/soft_spans_avx2.cpp
  PROPERTIES HEADER_FILE_ONLY ON)
# The software device's rasterizer neither throws nor catches, but with
# exceptions on every call of it that might throw and has something to undo
# (its span loops through function pointers, its vectors) is made through
# JavaScript (the compiler's exceptions are JavaScript's), some thousands a
# frame. Compiled without them, its calls are plain calls; an exception from
# below (memory run out) passes through it as before, without running its
# destructors, and ends the program as before.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/draw/soft3d/soft_device3d.cpp
  PROPERTIES COMPILE_OPTIONS -fno-exceptions)

# The module player's header includes the compiler's emscripten.h inside its
# extern "C" block, which C++ refuses; read first, it is not read again there.
target_compile_options(framework_sound PRIVATE -include emscripten.h)

# The browser libraries are static: what they use themselves (the Vorbis
# decoder Ogg, libpng and FreeType zlib) is linked beside them.
pkg_check_modules(ORVO_WEB_OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(ORVO_WEB_ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(orvogame PRIVATE PkgConfig::ORVO_WEB_OGG PkgConfig::ORVO_WEB_ZLIB)

# The software device as the browser compiles it, tested in node: the
# native tests of its 8-pixel span kernels against their own reference
# arithmetic and of its span loops against its general per-pixel pipeline
# (tests/platform/draw/soft3d), over the platform layer as the game links
# it. The browser test compares eight frames with the native program's,
# which covers only what those frames draw. Built and run by
# `scripts/web.sh --kernels` (the test command does), from the googletest
# sources the distribution ships.
set(ORVO_WEB_GTEST /usr/src/googletest/googletest)
if(EXISTS ${ORVO_WEB_GTEST}/src/gtest-all.cc)
  add_executable(orvo_kernel_test EXCLUDE_FROM_ALL
    ${PROJECT_SOURCE_DIR}/tests/platform/draw/soft3d/soft_spans_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/draw/soft3d/span_division_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/draw/soft3d/soft_device3d_test.cpp
    ${ORVO_WEB_GTEST}/src/gtest-all.cc
    ${ORVO_WEB_GTEST}/src/gtest_main.cc)
  target_include_directories(orvo_kernel_test PRIVATE ${PROJECT_SOURCE_DIR} ${ORVO_WEB_GTEST}/include
    ${ORVO_WEB_GTEST})
  target_compile_options(orvo_kernel_test PRIVATE -msimd128 -msse2 -O3)
  target_link_libraries(orvo_kernel_test PRIVATE platform)
  target_link_options(orvo_kernel_test PRIVATE -pthread -msimd128 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1)
endif()
