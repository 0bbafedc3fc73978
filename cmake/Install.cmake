# Installing (`make install`, or `cmake --install <build> --prefix PREFIX`,
# DESTDIR honoured) and the Debian package (`make deb`, through CPack).
#
# The folders follow GNUInstallDirs; a packager may move them, e.g.
#   -DCMAKE_INSTALL_BINDIR=games -DGULPO_INSTALL_DATADIR=share/games/gulpo
# and the installed game still finds its pictures and sounds: the way from
# the executable's folder to them is worked out here and built into it.

set(GULPO_APP_ID io.github.gulpo.Gulpo)
set(GULPO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/gulpo" CACHE STRING
    "Where the game's pictures and sounds are installed (relative to the prefix, or absolute)")

# Both folders as the installed system will have them, and the way from the
# first to the second.
set(GULPO_FULL_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(GULPO_FULL_DATADIR "${GULPO_INSTALL_DATADIR}")
foreach(folder GULPO_FULL_BINDIR GULPO_FULL_DATADIR)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
file(RELATIVE_PATH GULPO_DATA_FROM_BIN "${GULPO_FULL_BINDIR}" "${GULPO_FULL_DATADIR}")
target_compile_definitions(gulpo_files PRIVATE GULPO_DATA_FROM_BIN="${GULPO_DATA_FROM_BIN}")

install(TARGETS gulpo gulpo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(GULPO_PROGRAMS gulpo gulpo-sim)
# The hi-score board, where it is built, and its system service (installed,
# not enabled). Debian's package puts the unit in /lib/systemd/system.
if(GULPO_BOARD)
  install(TARGETS gulpo-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND GULPO_PROGRAMS gulpo-board)
  set(GULPO_SYSTEMD_UNITDIR "lib/systemd/system" CACHE STRING
      "Where the board's systemd unit is installed (relative to the prefix, or absolute)")
  # The unit names the program by its full path, known only once the
  # prefix is (`cmake --install --prefix` may change it): it is made then.
  set(unit ${CMAKE_BINARY_DIR}/packaging/gulpo-board.service)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(board_exec "${CMAKE_INSTALL_BINDIR}/gulpo-board")
  else()
    set(board_exec "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/gulpo-board")
  endif()
  install(CODE "set(GULPO_BOARD_EXEC \"${board_exec}\")
                configure_file(\"${PROJECT_SOURCE_DIR}/packaging/gulpo-board.service.in\" \"${unit}\" @ONLY)")
  install(FILES ${unit} DESTINATION ${GULPO_SYSTEMD_UNITDIR})
endif()
file(GLOB GULPO_DATA_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.bmp ${PROJECT_SOURCE_DIR}/assets/*.wav)
install(FILES ${GULPO_DATA_FILES} ${CMAKE_BINARY_DIR}/bin/tahoma.glyphs DESTINATION ${GULPO_INSTALL_DATADIR})
install(FILES packaging/${GULPO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${GULPO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/gulpo.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME ${GULPO_APP_ID}.png)

# The licence and the history beside the documentation, the manual pages in
# section 6 (games). The pages are made at build time from the programs' own
# --help (help2man) and a hand-written part for the keys and files
# (packaging/man/*.h2m), so an option cannot be missing from its page.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(GULPO_HELP2MAN help2man)
if(NOT GULPO_HELP2MAN)
  message(FATAL_ERROR "help2man is missing: tools/install-deps.sh installs it (make, make run and make test run it).")
endif()
set(GULPO_PAGES ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${GULPO_PAGES}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GULPO_PAGES}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${GULPO_PAGES}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
set(GULPO_DOCS ${GULPO_PAGES}/changelog.gz)
set(GULPO_MAN_NAME_gulpo "a maze-chase arcade game")
set(GULPO_MAN_NAME_gulpo-sim "play Gulpo from a script, without a window")
set(GULPO_MAN_NAME_gulpo-board "a hi-score board of verified recordings")
foreach(program ${GULPO_PROGRAMS})
  set(page ${GULPO_PAGES}/${program}.6)
  set(part ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
  # help2man runs the program under its own name through a small wrapper
  # that hands a second usage line on in the form help2man reads.
  set(wrapper ${GULPO_PAGES}/help/${program})
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GULPO_PAGES}/help
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/man/help_for_man.sh ${wrapper}
    COMMAND ${CMAKE_COMMAND} -E env GULPO_MAN_PROGRAM=$<TARGET_FILE:${program}>
            SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            ${GULPO_HELP2MAN} --no-info --section=6 --manual=Games --source=Gulpo
            --version-string=${PROJECT_VERSION} --name=${GULPO_MAN_NAME_${program}}
            --include=${part} --output=${page} ${wrapper}
    COMMAND gzip -9nc ${page} > ${page}.gz
    DEPENDS ${program} ${part} ${PROJECT_SOURCE_DIR}/packaging/man/help_for_man.sh
    VERBATIM)
  list(APPEND GULPO_DOCS ${page}.gz)
endforeach()
add_custom_target(gulpo-docs ALL DEPENDS ${GULPO_DOCS})
install(FILES ${GULPO_PAGES}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
list(TRANSFORM GULPO_PROGRAMS APPEND ".6.gz" OUTPUT_VARIABLE GULPO_MAN_FILES)
list(TRANSFORM GULPO_MAN_FILES PREPEND "${GULPO_PAGES}/")
install(FILES ${GULPO_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package: `cpack -G DEB` in a build configured for /usr (make deb).
set(CPACK_PACKAGE_NAME gulpo)
set(CPACK_PACKAGE_VENDOR "The Gulpo developers")
set(CPACK_PACKAGE_CONTACT "The Gulpo developers <gulpo@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze-chase arcade game with ghosts and power pills")
set(CPACK_PACKAGE_DESCRIPTION "Steer Gulpo through the maze with the arrow keys and eat every pill
while four ghosts chase you. A power pill turns them blue for a while:
catch them then for 200, 400, 800 and 1600 points. A bonus fruit shows
once a level, and extra lives come at 10,000, 50,000 and 100,000 points.
.
One or two players take turns, at three speeds and with two sets of
graphics; the window scales in whole steps and goes fullscreen, and game
controllers play too. gulpo-sim plays the game from a script without a
window, for recordings and tests.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # gulpo_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The labels' font (Tahoma's metrics), found at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
