# How the game installs: `cmake --install build --prefix <folder>` puts the
# program, its data, the desktop entry, the icons, the AppStream metadata, a
# manual page made from the program's --help and the package's documents
# under the prefix; `cpack -G DEB` (in the build folder) makes a Debian
# package of the same files under /usr. The program finds its data by the
# way from its own folder (ORVO_INSTALL_DATADIR), so the installed tree may
# be moved as a whole.
#
# Expects GNUInstallDirs, ORVO_APP_ID, ORVO_INSTALL_PROGRAMDIR,
# ORVO_INSTALL_DATADIR and ORVO_GAMEDATA_DIR to be set, and the orvogame and
# appicon targets.

set(ORVO_PACKAGE_RELEASE 1)
set(ORVO_PACKAGE_VERSION ${PROJECT_VERSION}-${ORVO_PACKAGE_RELEASE})
set(ORVO_PACKAGE_MAINTAINER "The Orvo developers <developers@orvo.example>")
set(_desktop ${PROJECT_SOURCE_DIR}/desktop)
set(_made ${PROJECT_BINARY_DIR}/install-files)

# The icons in the sizes of the desktop's icon theme.
add_custom_command(
  OUTPUT ${_made}/icons/256x256/apps/${ORVO_APP_ID}.png
  COMMAND appicon ${_made}/icons ${ORVO_APP_ID}
  DEPENDS appicon
  COMMENT "Drawing the game's icons"
  VERBATIM)

# The manual page: the program's own --help, in section 6 (games).
find_program(ORVO_HELP2MAN help2man)
find_program(ORVO_GZIP gzip REQUIRED)
set(_files_made ${_made}/icons/256x256/apps/${ORVO_APP_ID}.png)
if(ORVO_HELP2MAN)
  add_custom_command(
    OUTPUT ${_made}/orvogame.6.gz
    COMMAND ${ORVO_HELP2MAN} --no-info --section=6 --version-string=${PROJECT_VERSION}
            "--name=side-scrolling platform game with a cat" --output=${_made}/orvogame.6 $<TARGET_FILE:orvogame>
    COMMAND ${ORVO_GZIP} -9nf ${_made}/orvogame.6
    DEPENDS orvogame
    COMMENT "Making the manual page from orvogame --help"
    VERBATIM)
  list(APPEND _files_made ${_made}/orvogame.6.gz)
else()
  message(STATUS "no help2man: the install has no manual page (scripts/setup.sh installs it)")
endif()

# The package's change log, compressed as Debian keeps it.
configure_file(${_desktop}/changelog.Debian.in ${_made}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${_made}/changelog.Debian.gz
  COMMAND ${ORVO_GZIP} -9nc ${_made}/changelog.Debian > ${_made}/changelog.Debian.gz
  DEPENDS ${_made}/changelog.Debian
  VERBATIM)
list(APPEND _files_made ${_made}/changelog.Debian.gz)
add_custom_target(install_files ALL DEPENDS ${_files_made})

# What the run command builds (scripts/run.sh): the game, its data and the
# files its install makes, so that `cmake --install` and cpack work right
# after it.
add_custom_target(installable)
add_dependencies(installable orvogame gamedata install_files)

# An install that lacks a file the build makes stops before it copies
# anything, rather than leave the prefix half installed.
set(_install_needs $<TARGET_FILE:orvogame> ${ORVO_GAMEDATA_DIR}/main.pak ${_files_made})
install(CODE "
  set(_missing \"\")
  foreach(_file IN ITEMS ${_install_needs})
    if(NOT EXISTS \"\${_file}\")
      string(APPEND _missing \"\n  \${_file}\")
    endif()
  endforeach()
  if(_missing)
    message(FATAL_ERROR \"The build has not made what the install takes:\${_missing}\\nBuild it first: ./scripts/run.sh, or cmake --build ${PROJECT_BINARY_DIR} --target installable\")
  endif()")

install(TARGETS orvogame RUNTIME DESTINATION ${ORVO_INSTALL_PROGRAMDIR})
# The data as the build generates it: the archive and the files beside it
# (the UI database is read before the archive is opened, and some images
# only from the disk). Only these: files a run left in the folder are not
# the game's.
install(FILES ${ORVO_GAMEDATA_DIR}/main.pak DESTINATION ${ORVO_INSTALL_DATADIR})
install(DIRECTORY ${ORVO_GAMEDATA_DIR}/data DESTINATION ${ORVO_INSTALL_DATADIR})
install(FILES ${_desktop}/${ORVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_desktop}/${ORVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${_made}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
if(ORVO_HELP2MAN)
  install(FILES ${_made}/orvogame.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
install(FILES ${_desktop}/copyright ${_made}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvogame)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvogame)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVO_PACKAGE_RELEASE})
set(CPACK_PACKAGE_VENDOR "The Orvo developers")
set(CPACK_PACKAGE_CONTACT ${ORVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "side-scrolling platform game with a cat")
set(CPACK_PACKAGE_DESCRIPTION
    "A cat runs, jumps, swims and climbs through levels full of enemies, hazards and bonuses, with a world map, a shop, story scenes, player profiles and highscores.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVO_PACKAGE_MAINTAINER})
# The libraries the program links decide the package's dependencies:
# dpkg-shlibdeps reads them from the program when cpack runs
# (OrvoPackageDepends.cmake). CPack's own way of doing so runs a program on
# each of the data's hundreds of files, which took minutes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
file(WRITE ${_made}/shlibdeps/debian/control "Source: orvogame\n\nPackage: orvogame\nArchitecture: any\n")
set(ORVO_SHLIBDEPS_FOLDER ${_made}/shlibdeps)
configure_file(${PROJECT_SOURCE_DIR}/cmake/OrvoPackageDepends.cmake.in ${_made}/OrvoPackageDepends.cmake.tmpl @ONLY)
file(GENERATE OUTPUT ${_made}/OrvoPackageDepends.cmake INPUT ${_made}/OrvoPackageDepends.cmake.tmpl)
set(CPACK_PROJECT_CONFIG_FILE ${_made}/OrvoPackageDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# cpack packs what the last build made: it does not build first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
