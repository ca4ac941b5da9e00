#!/bin/sh
# Builds the game as a web page: the program compiled to WebAssembly with
# Debian's emscripten and SDL2's browser backend, the generated data set
# packed for the page, and the page of our own (web/).
#
#   ./scripts/web.sh            builds the page into build-web/page/
#   ./scripts/web.sh --serve    builds it, then serves it on
#                               http://localhost:${ORVO_WEB_PORT:-8080}/
#   ./scripts/web.sh --libs     builds only the browser libraries
#   ./scripts/web.sh --kernels  builds the game, then runs the software
#                               device's tests in node (the page is not
#                               assembled)
#
# SDL2 and the libraries the game links are built for the browser from the
# distribution's own source packages (apt-get source, of the version the
# native build links where the archive still has it), never from the
# compiler's downloading "ports". They are built once into a cache folder
# named after their versions, the compiler's and this recipe's
# (ORVO_WEB_CACHE, by default ~/.cache/orvo-web), so that later builds, CI's
# included, only build the game.
#
# Ends with status 75 when a library is to be built and its source package
# cannot be fetched (no network, no source lists, the archive without it):
# the page cannot be made here, which scripts/test.sh reports as its browser
# test skipped rather than failed. Any other failure ends with status 1.
set -eu
cd "$(dirname "$0")/.."
ROOT=$PWD

serve=""
libs_only=""
kernels=""
for arg in "$@"; do
    case $arg in
        --serve) serve=1 ;;
        --libs) libs_only=1 ;;
        --kernels) kernels=1 ;;
        *) echo "web.sh: unknown argument $arg (--serve, --libs, --kernels)" >&2; exit 2 ;;
    esac
done

# Its status 75: the package archive could not be reached, as for a source
# package below.
setup_status=0
./scripts/setup.sh --web || setup_status=$?
if [ "$setup_status" != 0 ]; then
    [ "$setup_status" = 75 ] && echo "web.sh: the browser build's packages could not be fetched (scripts/setup.sh --web)" >&2
    exit "$setup_status"
fi

# Debian's emscripten finds acorn among the distribution's node modules,
# and runs on the distribution's python (started once for every compile: a
# python of a version manager would cost its own start each time).
export NODE_PATH=/usr/share/nodejs
[ -x /usr/bin/python3 ] && export EMSDK_PYTHON=/usr/bin/python3
# The compiler's CMake setup runs the programs its checks build in node
# with a switch that this node no longer takes, and the programs of this
# compiler load their code with fetch when there is one, which node's cannot
# do for a file: every check that runs a program would fail. The build names
# node itself, without its fetch.
NODE="$(command -v node);--no-experimental-fetch"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
JOBS=${JOBS:-$(nproc)}
CACHE=${ORVO_WEB_CACHE:-$HOME/.cache/orvo-web}
BUILD=${ORVO_WEB_BUILD:-$ROOT/build-web}
# The recipe's own number: raise it when a library is built differently.
RECIPE=4
# Everything is compiled for browser threads (shared memory): the game's
# loading and cursor threads run as web workers.
WEB_CFLAGS="-O2 -pthread"
mkdir -p "$CACHE"

# The status of a run that could not fetch a source package.
FETCH_FAILED=75

# Debian's compiler comes with its system libraries (C, C++, threaded or
# not) built, and its cache of them frozen: nothing of its own is built here.
EMCC_VERSION=$(emcc -dumpversion)

# Where the time of a cold build went (two cores): the compiler driver is a
# python program, and every call of it costs half a second to a second of
# processor time before its compiler starts (its archiver is one too); a
# link also writes the program's JavaScript in node, some 2 s more.
# Configure steps, whose every check is such a call or two, took most of
# the libraries' time. So:
# - the libraries are compiled by the driver's own compiler with the flags
#   the driver gives it for a compile (emcc --cflags): the compile the
#   driver runs, without the driver around it. A wrapper (web-cc in the
#   cache) does that for every call with -c and hands the rest (links,
#   version queries) to the driver; the archiver is the compiler's own;
# - the libraries with a CMake build are configured with CMake's checks
#   compiled, not linked into programs (the libraries are static, and a
#   function a check takes for present that the compiler's C library lacks
#   fails the game's link, loudly);
# - those whose only build is a configure script are compiled from the
#   source lists of their own makefiles, with what their configure finds
#   for this compiler.
EMSCRIPTEN_ROOT=$(dirname "$(readlink -f "$(command -v emcc)")")
tool() {
    "${EMSDK_PYTHON:-python3}" -c 'import sys; sys.path.insert(0, sys.argv[1]); from tools import shared; print(getattr(shared, sys.argv[2]))' \
        "$EMSCRIPTEN_ROOT" "$1" 2>/dev/null || true
}
WEB_CLANG=$(tool CLANG_CC)
WEB_AR=$(tool LLVM_AR)
[ -n "$WEB_AR" ] && [ -x "$WEB_AR" ] || WEB_AR=$(command -v emar)
WEB_RANLIB=$(dirname "$WEB_AR")/$(basename "$WEB_AR" | sed 's/-ar/-ranlib/')
[ -x "$WEB_RANLIB" ] && [ "$WEB_RANLIB" != "$WEB_AR" ] || WEB_RANLIB=$(command -v emranlib)
# The compiler's CMake setup runs again for every check of a CMake build,
# and asks the driver (by its name, emcc) for its version twice and
# em-config for its cache folder each time: three more python starts for
# each check. In the CMake builds the driver's name is the wrapper, which
# answers the version from the driver's answer taken once here, and
# em-config one of the same kind (both in web-bin) that answers the cache
# folder.
WEB_CC_WRAPPER="$CACHE/web-cc"
WEB_BIN="$CACHE/web-bin"
mkdir -p "$WEB_BIN"
emcc -v 2> "$WEB_CC_WRAPPER.v.$$" >/dev/null && mv "$WEB_CC_WRAPPER.v.$$" "$WEB_CC_WRAPPER.v"
{
    echo '#!/bin/sh'
    echo '# The compiler'"'"'s cache folder, for its CMake setup (scripts/web.sh).'
    echo "[ \"\$*\" = CACHE ] && { echo '$(em-config CACHE)'; exit 0; }"
    echo "exec $(command -v em-config) \"\$@\""
} > "$WEB_BIN/em-config.$$" && chmod +x "$WEB_BIN/em-config.$$" && mv "$WEB_BIN/em-config.$$" "$WEB_BIN/em-config"
if [ -n "$WEB_CLANG" ] && [ -x "$WEB_CLANG" ]; then
    {
        echo '#!/bin/sh'
        echo '# The browser compiler for the libraries (scripts/web.sh): compiles with'
        echo "# the driver's compiler and flags, hands anything else to the driver."
        echo "[ \"\$*\" = -v ] && { cat '$WEB_CC_WRAPPER.v' >&2; exit 0; }"
        echo 'for a in "$@"; do'
        echo '    if [ "$a" = -c ]; then'
        echo "        exec $WEB_CLANG $(emcc --cflags $WEB_CFLAGS) \"\$@\""
        echo '    fi'
        echo 'done'
        echo "exec $(command -v emcc) \"\$@\""
    } > "$WEB_CC_WRAPPER.$$"
else
    printf '#!/bin/sh\nexec %s "$@"\n' "$(command -v emcc)" > "$WEB_CC_WRAPPER.$$"
fi
chmod +x "$WEB_CC_WRAPPER.$$" && mv "$WEB_CC_WRAPPER.$$" "$WEB_CC_WRAPPER"
ln -sf "$WEB_CC_WRAPPER" "$WEB_BIN/emcc"
export WEB_CC="$WEB_CC_WRAPPER $WEB_CFLAGS"

# compile_all DIR FLAGS: compiles the C files named on standard input
# (relative to DIR) into DIR/web-objects, JOBS at a time.
compile_all() {
    (cd "$1" && mkdir -p web-objects &&
        xargs -P "$JOBS" -I{} sh -c '$WEB_CC $0 -c "{}" -o "web-objects/$(echo "{}" | tr / _).o"' "$2" \
        >>web-build.log 2>&1)
}

# ------------------------------------------------------------- source packages
# The source package of each library, the package whose installed version
# the browser build should match, and the library's pkg-config name.
LIBS="
zlib:zlib1g-dev:zlib
libpng1.6:libpng-dev:libpng
libjpeg-turbo:libjpeg62-turbo-dev:libjpeg
openjpeg2:libopenjp2-7-dev:libopenjp2
libogg:libogg-dev:ogg
libvorbisidec:libvorbisidec-dev:vorbisidec
mpg123:libmpg123-dev:libmpg123
libxmp:libxmp-dev:libxmp
freetype:libfreetype-dev:freetype2
libsdl2:libsdl2-dev:sdl2
"

upstream() { echo "$1" | sed -e 's/^[0-9]*://' -e 's/-[^-]*$//'; }

# source_version SRC BIN: the installed binary's source version, or the
# archive's versions of the same upstream release, newest first.
source_versions() {
    installed=$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)
    [ -n "$installed" ] && echo "$installed"
    apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
        while read -r v; do
            if [ -z "$installed" ] || [ "$(upstream "$v")" = "$(upstream "$installed")" ]; then echo "$v"; fi
        done | sort -r -V
}

# fetch SRC BIN DIR: unpacks the source package into DIR and prints the
# version taken. The archive of some updates keeps only part of a version's
# files: a version whose files do not all come is passed over; where none
# comes whole, the upstream tarball of the last one tried is unpacked alone.
fetch() {
    src=$1 bin=$2 dir=$3
    work=$(mktemp -d "$CACHE/fetch.XXXXXX")
    taken=""
    for v in $(source_versions "$src" "$bin"); do
        if (cd "$work" && apt-get source -qq --download-only "$src=$v" >/dev/null 2>&1); then
            taken=$v
            break
        fi
    done
    if [ -n "$taken" ] && (cd "$work" && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null 2>&1); then
        :
    else
        orig=$(ls "$work"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1 || true)
        if [ -z "$orig" ]; then
            echo "web.sh: no source package of $src could be fetched (is there a deb-src line? scripts/setup.sh adds one)" >&2
            rm -rf "$work"
            return 1
        fi
        [ -n "$taken" ] || taken=$(basename "$orig" | sed -e "s/^${src}_//" -e 's/\.orig\.tar\..*$//')
        mkdir "$work/unpacked"
        tar -xf "$orig" -C "$work/unpacked" --strip-components=1
    fi
    rm -rf "$dir"
    mv "$work/unpacked" "$dir"
    rm -rf "$work"
    echo "$taken"
}

# The versions decide the cache folder; every library of one folder is built
# against the others in it.
versions=""
for entry in $LIBS; do
    src=${entry%%:*} rest=${entry#*:} bin=${rest%%:*}
    v=$(dpkg-query -W -f='${source:Version}' "$bin" 2>/dev/null || echo none)
    versions="$versions $src=$v"
done
key=$(echo "$EMCC_VERSION $RECIPE $WEB_CFLAGS $versions" | sha256sum | cut -c1-12)
PREFIX="$CACHE/sysroot-$key"
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig"
unset PKG_CONFIG_PATH

# cmake_lib DIR [CMAKE_SOURCE] ARGS: configures, builds and installs a
# library with its own CMake build; its checks are compiled only
# (CMAKE_TRY_COMPILE_TARGET_TYPE), a program's link being the driver's
# dearest call.
cmake_lib() {
    dir=$1 cmsrc=$1
    shift
    case ${1:-} in -*) ;; ?*) cmsrc=$1; shift ;; esac
    PATH="$WEB_BIN:$PATH" CFLAGS="$WEB_CFLAGS" CXXFLAGS="$WEB_CFLAGS" \
        emcmake cmake -S "$cmsrc" -B "$dir/web-build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -DCMAKE_C_COMPILER="$WEB_CC_WRAPPER" \
        -DCMAKE_AR="$WEB_AR" -DCMAKE_RANLIB="$WEB_RANLIB" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$NODE" "$@" >"$dir/web-build.log" 2>&1 &&
        cmake --build "$dir/web-build" -j "$JOBS" >>"$dir/web-build.log" 2>&1 &&
        cmake --install "$dir/web-build" >>"$dir/web-build.log" 2>&1
}

# write_pc NAME DESCRIPTION VERSION LIBS [LINE]: a pkg-config file for a
# library installed without one.
write_pc() {
    mkdir -p "$PREFIX/lib/pkgconfig"
    printf '%s\n' "prefix=$PREFIX" "libdir=\${prefix}/lib" "includedir=\${prefix}/include" "" \
        "Name: $1" "Description: $2" "Version: $3" "Libs: -L\${libdir} $4" ${5:+"$5"} \
        "Cflags: -I\${includedir}${6:-}" > "$PREFIX/lib/pkgconfig/$1.pc"
}

build_lib() {
    src=$1 dir=$2
    case $src in
        zlib)
            # Its library is the C files at its top. Its configure marks in
            # zconf.h the headers it found, as here (the game includes it
            # too), and compiles with 64-bit file offsets where it can.
            (cd "$dir" &&
                sed -e '/^#ifdef HAVE_UNISTD_H.* may be/s/def HAVE_UNISTD_H\(.*\) may be/ 1\1 was/' \
                    -e '/^#ifdef HAVE_STDARG_H.* may be/s/def HAVE_STDARG_H\(.*\) may be/ 1\1 was/' \
                    zconf.h > zconf.h.web && mv zconf.h.web zconf.h &&
                ls ./*.c | sed 's|^\./||' | compile_all . "-I. -D_LARGEFILE64_SOURCE=1" &&
                "$WEB_AR" rcs libz.a web-objects/*.o &&
                mkdir -p "$PREFIX/include" "$PREFIX/lib" && cp zlib.h zconf.h "$PREFIX/include/" &&
                cp libz.a "$PREFIX/lib/") &&
            write_pc zlib "zlib compression library" \
                "$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$dir/zlib.h")" "-lz" ;;
        libpng1.6)
            cmake_lib "$dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
                -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include" ;;
        libjpeg-turbo)
            # Its CMake build's checks run programs, and its install left out
            # the library here: the library's sources (those its build lists
            # for the static library, with arithmetic coding and without the
            # vector code) are compiled directly, with the two configuration
            # headers written for this compiler.
            (cd "$dir" &&
                v=$(sed -n 's/^set(VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt) &&
                n=$(echo "$v" | awk -F. '{ printf "%d%03d%03d", $1, $2, $3 }') &&
                printf '%s\n' "#define JPEG_LIB_VERSION 62" "#define LIBJPEG_TURBO_VERSION $v" \
                    "#define LIBJPEG_TURBO_VERSION_NUMBER $n" "#define C_ARITH_CODING_SUPPORTED 1" \
                    "#define D_ARITH_CODING_SUPPORTED 1" "#define MEM_SRCDST_SUPPORTED 1" \
                    "#define BITS_IN_JSAMPLE 8" > jconfig.h &&
                printf '%s\n' '#define BUILD "0"' '#undef inline' \
                    '#define INLINE __inline__ __attribute__((always_inline))' '#define THREAD_LOCAL __thread' \
                    '#define PACKAGE_NAME "libjpeg-turbo"' "#define VERSION \"$v\"" '#define SIZEOF_SIZE_T 4' \
                    '#define FALLTHROUGH __attribute__((fallthrough));' > jconfigint.h &&
                sed 's/@COPYRIGHT_YEAR@/1991-2023/' jversion.h.in > jversion.h &&
                sources=$(sed -n '/^set(JPEG_SOURCES/,/)/p' CMakeLists.txt | sed 's/^set(JPEG_SOURCES//' | tr -d '()') &&
                for c in $sources jaricom.c jcarith.c jdarith.c jsimd_none.c; do echo "$c"; done |
                    compile_all . "-I." &&
                "$WEB_AR" rcs libjpeg.a web-objects/*.o &&
                mkdir -p "$PREFIX/include" "$PREFIX/lib" &&
                cp jconfig.h jerror.h jmorecfg.h jpeglib.h "$PREFIX/include/" &&
                cp libjpeg.a "$PREFIX/lib/") &&
            write_pc libjpeg "JPEG image codec" "$(sed -n 's/^set(VERSION \([0-9.]*\)).*/\1/p' "$dir/CMakeLists.txt")" "-ljpeg" ;;
        openjpeg2)
            cmake_lib "$dir" -DBUILD_CODEC=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_TESTING=OFF \
                -DBUILD_JPIP=OFF -DBUILD_DOC=OFF ;;
        libogg)
            cmake_lib "$dir" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF ;;
        libvorbisidec)
            # A snapshot with no generated build files: its sources are few,
            # compiled here directly.
            (cd "$dir" &&
                for c in block codebook floor0 floor1 info mapping0 mdct registry res012 sharedbook synthesis vorbisfile window; do
                    echo "$c.c"
                done | compile_all . "-I$PREFIX/include" &&
                "$WEB_AR" rcs libvorbisidec.a web-objects/*.o &&
                mkdir -p "$PREFIX/include/tremor" "$PREFIX/lib" &&
                cp ivorbiscodec.h ivorbisfile.h config_types.h "$PREFIX/include/tremor/" &&
                cp libvorbisidec.a "$PREFIX/lib/") &&
            write_pc vorbisidec "integer Ogg Vorbis decoder" 1.2.1 "-lvorbisidec" "Requires.private: ogg" ;;
        mpg123)
            # Its CMake build (beside its configure script, which has some
            # four hundred checks): the decoder library alone, its generic
            # floating point decoder (the processor is not one it knows).
            # Its build calls check_type_size without including the module
            # (another module it no longer finds here did).
            echo 'include(CheckTypeSize)' > "$dir/web-project.cmake" &&
            cmake_lib "$dir" "$dir/ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
                -DNETWORK=OFF -DIPV6=OFF -DCMAKE_PROJECT_INCLUDE="$dir/web-project.cmake" ;;
        libxmp)
            # Built with a configure script only: its library's objects are
            # the ones its makefiles list (ALL_OBJS: the player, the loaders,
            # the format converters and depackers), compiled with what its
            # configure finds for this compiler (the same with programs
            # linked or not) and its makefile's flags for a static library.
            (cd "$dir" &&
                { grep '^include src/' Makefile.in | sed 's/^include/-include/' &&
                    printf 'list:\n\t@echo $(OBJS) $(PROWIZARD_OBJS) $(DEPACKER_OBJS)\n'; } > web-objects.mk &&
                objects=$(make -s -f web-objects.mk list) && [ -n "$objects" ] &&
                for o in $objects; do echo "${o%.o}.c"; done |
                    compile_all . "-Iinclude -Isrc -DBUILDING_STATIC -D_REENTRANT -Wall -fvisibility=hidden \
                        -DXMP_SYM_VISIBILITY -DSTDC_HEADERS=1 -DHAVE_SYS_TYPES_H=1 -DHAVE_SYS_STAT_H=1 \
                        -DHAVE_STDLIB_H=1 -DHAVE_STRING_H=1 -DHAVE_MEMORY_H=1 -DHAVE_STRINGS_H=1 \
                        -DHAVE_INTTYPES_H=1 -DHAVE_STDINT_H=1 -DHAVE_UNISTD_H=1 -DHAVE_ALLOCA_H=1 \
                        -DHAVE_LIBM=1 -DHAVE_DIRENT_H=1 -DHAVE_POPEN=1 -DHAVE_MKSTEMP=1 -DHAVE_FNMATCH=1 \
                        -DHAVE_UMASK=1 -DHAVE_ROUND=1 -DHAVE_POWF=1 -DHAVE_WAIT=1 -DHAVE_PIPE=1 \
                        -DHAVE_FORK=1 -DHAVE_EXECVP=1 -DHAVE_DUP2=1" &&
                "$WEB_AR" rcs libxmp.a web-objects/*.o &&
                mkdir -p "$PREFIX/include" "$PREFIX/lib" && cp include/xmp.h "$PREFIX/include/" &&
                cp libxmp.a "$PREFIX/lib/") &&
            write_pc libxmp "module player library" \
                "$(sed -n 's/^VERSION_\(MAJOR\|MINOR\|RELEASE\)[[:space:]]*=[[:space:]]*//p' "$dir/Makefile.in" | paste -sd.)" "-lxmp" ;;
        freetype)
            cmake_lib "$dir" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
                -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON ;;
        libsdl2)
            # SDL carries its browser configuration as a header of its own
            # (SDL_config_emscripten.h, which SDL_config.h takes for this
            # compiler): its sources for the browser's backends are compiled
            # directly, without its configure step, whose hundreds of checks
            # each link a program with this compiler.
            (cd "$dir" &&
                for d in . atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file \
                         filesystem/emscripten haptic haptic/dummy joystick joystick/emscripten libm \
                         locale locale/emscripten misc misc/emscripten power \
                         power/emscripten render render/software render/opengles2 sensor sensor/dummy \
                         stdlib thread thread/pthread timer timer/unix video video/emscripten \
                         video/yuv2rgb; do
                    ls "src/$d"/*.c
                done | compile_all . "-Iinclude" &&
                # The dummy object loader: a program of this compiler without
                # dynamic linking ends at a dlopen call rather than failing
                # it (SDL's OpenGL ES loader makes one).
                echo src/loadso/dummy/SDL_sysloadso.c | compile_all . "-DSDL_LOADSO_DUMMY=1 -Iinclude" &&
                "$WEB_AR" rcs libSDL2.a web-objects/*.o &&
                mkdir -p "$PREFIX/include/SDL2" "$PREFIX/lib" &&
                cp include/*.h "$PREFIX/include/SDL2/" &&
                cp libSDL2.a "$PREFIX/lib/") &&
            write_pc sdl2 "Simple DirectMedia Layer" \
                "$(sed -n 's/^#define SDL_[A-Z_]*\(VERSION\|LEVEL\) *\([0-9][0-9]*\)$/\2/p' "$dir/include/SDL_version.h" | paste -sd.)" \
                "-lSDL2" "" "/SDL2 -D_REENTRANT" ;;
    esac
}

# build_one SRC BIN MODULE: fetches and builds one library, unless it is
# built; the library must then be found by its pkg-config name, its static
# libraries in place. Returns FETCH_FAILED when its source package could
# not be fetched, 1 when it did not build.
build_one() {
    src=$1 bin=$2 module=$3
    [ -e "$PREFIX/.built/$src" ] && return 0
    echo "web.sh: building $src for the browser"
    started=$(date +%s)
    dir="$CACHE/src/$src"
    version=$(fetch "$src" "$bin" "$dir") || return $FETCH_FAILED
    # (A function called as a condition runs without set -e: each step of
    # a recipe is chained to the one before.)
    if ! build_lib "$src" "$dir"; then
        echo "web.sh: $src $version did not build for the browser; the end of its log:" >&2
        tail -n 30 "$dir/web-build.log" >&2 || true
        return 1
    fi
    for l in $(pkg-config --libs-only-l "$module" 2>/dev/null || echo missing); do
        if [ ! -f "$PREFIX/lib/lib${l#-l}.a" ]; then
            echo "web.sh: $src $version built, but its library $module ($l) is not in $PREFIX" >&2
            return 1
        fi
    done
    echo "$version" > "$PREFIX/.built/$src"
    echo "web.sh: built $src $version in $(( $(date +%s) - started )) s"
    rm -rf "$dir"
}

# after LIB...: waits until each library named is built (a library built
# against it starts as soon as it can); when one of them did not build, ends
# with that library's status.
after() {
    for dep in "$@"; do
        while [ ! -e "$PREFIX/.built/$dep" ]; do
            if [ -e "$PREFIX/.failed/$dep" ]; then return "$(cat "$PREFIX/.failed/$dep")"; fi
            sleep 1
        done
    done
}

# The libraries build side by side, each as soon as those it is built
# against are: libpng and FreeType after zlib, the Vorbis decoder after Ogg.
if [ ! -e "$PREFIX/.complete" ]; then
    # What an interrupted build left behind.
    rm -rf "$CACHE"/fetch.* "$CACHE/src" "$PREFIX/.failed"
    mkdir -p "$PREFIX/.built" "$PREFIX/.failed" "$CACHE/src"
    pids=""
    for job in zlib libjpeg-turbo openjpeg2 libogg mpg123 libxmp libsdl2 \
               zlib:libpng1.6 zlib:freetype libogg:libvorbisidec; do
        src=${job#*:}
        deps=""
        [ "$src" = "$job" ] || deps=${job%%:*}
        entry=$(echo "$LIBS" | grep "^$src:")
        rest=${entry#*:}
        (
            code=0
            # shellcheck disable=SC2086
            after $deps && build_one "$src" "${rest%%:*}" "${rest#*:}" || code=$?
            [ "$code" = 0 ] || echo "$code" > "$PREFIX/.failed/$src"
            exit "$code"
        ) &
        pids="$pids $!"
    done
    # A library that did not build is a failure; a build whose only
    # failures are fetches ends as one that could not fetch.
    failed=""
    for pid in $pids; do
        if wait "$pid"; then :; else
            code=$?
            if [ "$code" = "$FETCH_FAILED" ] && [ "$failed" != 1 ]; then failed=$FETCH_FAILED; else failed=1; fi
        fi
    done
    [ -z "$failed" ] || exit "$failed"
    touch "$PREFIX/.complete"
fi
[ -n "$libs_only" ] && exit 0

# ------------------------------------------------------------------ the data
# The data set is generated by the native build's generator (as for every
# native run) and packed as it is.
DATA_BUILD=${ORVO_WEB_DATA_BUILD:-$ROOT/build}
if [ ! -f "$DATA_BUILD/build.ninja" ]; then
    cmake -S . -B "$DATA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$DATA_BUILD" -j "$JOBS" --target gamedata >/dev/null
DATA=$DATA_BUILD/gamedata

# ------------------------------------------------------------------ the game
# The same sources as the native game, compiled with the browser libraries
# (cmake/OrvoWeb.cmake); no tests, tools or benchmarks.
if [ ! -f "$BUILD/game/build.ninja" ] || ! grep -q "$PREFIX" "$BUILD/game/CMakeCache.txt"; then
    rm -rf "$BUILD/game"
    emcmake cmake -S . -B "$BUILD/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_C_FLAGS=-pthread" "-DCMAKE_CXX_FLAGS=-pthread -fexceptions" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$NODE" \
        "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
        -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DORVO_TESTS=OFF -DORVO_BENCH=OFF -DORVO_UNITY_LIBS=ON >/dev/null
fi
cmake --build "$BUILD/game" -j "$JOBS" --target orvogame
# --kernels: the software device as the page has it, its tests run in node
# (cmake/OrvoWeb.cmake); its status is the tests'.
if [ -n "$kernels" ]; then
    cmake --build "$BUILD/game" -j "$JOBS" --target orvo_kernel_test
    exec node --no-experimental-fetch "$BUILD/game/orvo_kernel_test.js"
fi

# ------------------------------------------------------------------ the page
PAGE=$BUILD/page
mkdir -p "$PAGE"
# The data package: the generated data folder in the game's working folder
# (/game/data), and the system fonts the game opens, where framework/fonts
# looks for them in the browser. The browser keeps the package in its
# storage after the first visit (--use-preload-cache).
# - The archive beside the data folder (main.pak) is left out: the
#   generator writes every file of it into the folder too, the game reads
#   the folder when there is no archive, and it reads the folder even with
#   one (its settings files, collision grids and font widths, the checks
#   that an image is there), so the folder must come anyway. The archive
#   would double the package.
# - Nothing else of the generated folder: files a native run left there (a
#   developer's profile.dat, which the game would take as the player's at
#   its first start) are not the game's.
# - The game's text is drawn with the data's own image fonts; its system
#   fonts are those of the framework's widgets and diagnostics overlay
#   (Tahoma, Arial Unicode MS), all plain, which take the plain sans face in
#   the browser as natively (there through the font configuration). The
#   other eleven DejaVu faces would be 2.5 MB of the download and are never
#   opened.
FONTS=/usr/share/fonts/truetype/dejavu
font_files="$FONTS/DejaVuSans.ttf"
packed="--preload data@/game/data"
for f in $font_files; do
    packed="$packed $f@$f"
done
stamp=$( (echo "$packed" && cd "$DATA" && find -L data $font_files -type f -printf '%p %s %T@\n' | sort) |
    sha256sum | cut -c1-16)
if [ ! -f "$PAGE/game.data" ] || [ "$(cat "$BUILD/data.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "web.sh: packing the data"
    # shellcheck disable=SC2086
    (cd "$DATA" && "${EMSDK_PYTHON:-python3}" /usr/share/emscripten/tools/file_packager.py "$PAGE/game.data" \
        $packed --use-preload-cache --no-heap-copy --js-output="$PAGE/game-data.js" >/dev/null)
    echo "$stamp" > "$BUILD/data.stamp"
fi
for f in orvogame.js orvogame.wasm orvogame.worker.js; do
    cp "$BUILD/game/$f" "$PAGE/$f"
done
cp web/index.html "$PAGE/index.html"
# Each file also compressed: the serve command sends those, and their sizes
# are the download's.
for f in "$PAGE"/*; do
    case $f in *.gz) continue ;; esac
    [ -f "$f" ] || continue  # a test's folder of files
    if [ ! -f "$f.gz" ] || [ "$f" -nt "$f.gz" ]; then
        gzip -9 -n -c "$f" > "$f.gz.tmp" && mv "$f.gz.tmp" "$f.gz"
    fi
done
size=$(cat "$PAGE"/*.gz | wc -c)
echo "web.sh: the page is in $PAGE ($((size / 1024)) KiB to download, compressed)"

if [ -n "$serve" ]; then
    echo "web.sh: serving it; Ctrl+C ends"
    exec "${EMSDK_PYTHON:-python3}" scripts/web_serve.py "$PAGE" "${ORVO_WEB_PORT:-8080}"
fi
