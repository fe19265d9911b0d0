# packaging.cmake -- the game's own installation and the Debian packages.
#
# Two install components, and one Debian package made of each by CPack
# (scripts/release configures with CMAKE_INSTALL_PREFIX=/usr and runs cpack):
#   dev       libgui-dev: every install() that names no component, that is
#             the framework, gui-captura, the toolchain files, the template
#   skyrazer  skyrazer: the game, its launcher, menu entry, icon, AppStream
#             metadata and manual page
# Both components' Debian files (copyright, changelog) are installed only
# for a package, and the game only when its component is asked for:
#     cmake --install build --component skyrazer --prefix P
# so an author's "cmake --install" of the framework puts no game anywhere.
# The data files are in cmake/packaging/.
if(EMSCRIPTEN)
  return()
endif()

set(GUI_PACOTE_DIR ${CMAKE_CURRENT_LIST_DIR}/packaging)
# The game's AppStream id (reverse domain name); its desktop entry has the
# same name.
set(SKYRAZER_ID io.github.skyrazer.skyrazer)
set(GUI_MANTENEDOR "Skyrazer developers <skyrazer@example.org>" CACHE STRING
    "Maintainer field of the Debian packages")

# The release's date, from the newest entry of the changelog, which must be
# this version's.
file(STRINGS ${GUI_PACOTE_DIR}/changelog GUI_CHANGELOG)
list(GET GUI_CHANGELOG 0 GUI_CHANGELOG_TOPO)
if(NOT GUI_CHANGELOG_TOPO MATCHES "^skyrazer \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/packaging/changelog starts with \"${GUI_CHANGELOG_TOPO}\", "
                      "not with version ${PROJECT_VERSION} of framework/gui.h")
endif()
foreach(linha ${GUI_CHANGELOG})
  if(linha MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(dia ${CMAKE_MATCH_1})
    set(ano ${CMAKE_MATCH_3})
    set(meses Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND meses ${CMAKE_MATCH_2} mes)
    math(EXPR mes "${mes} + 1")
    string(LENGTH "${dia}" n)
    if(n EQUAL 1)
      set(dia 0${dia})
    endif()
    if(mes LESS 10)
      set(mes 0${mes})
    endif()
    set(GUI_DATA_VERSAO ${ano}-${mes}-${dia})
    break()
  endif()
endforeach()

# ---- Manual pages and the changelog, compressed as Debian keeps them (no
# name or time stamp inside, so the same bytes on every build).
find_program(GUI_GZIP gzip)
if(NOT GUI_GZIP)
  message(FATAL_ERROR "gzip not found: the manual pages are installed compressed")
endif()
set(GUI_COMPRIMIDOS "")
function(gui_comprime origem destino)
  add_custom_command(OUTPUT ${destino}
    COMMAND ${GUI_GZIP} -9nc ${origem} > ${destino}
    DEPENDS ${origem} VERBATIM)
  set(GUI_COMPRIMIDOS ${GUI_COMPRIMIDOS} ${destino} PARENT_SCOPE)
endfunction()
set(b ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${b})
gui_comprime(${GUI_PACOTE_DIR}/skyrazer.6 ${b}/skyrazer.6.gz)
gui_comprime(${GUI_PACOTE_DIR}/gui-captura.1 ${b}/gui-captura.1.gz)
gui_comprime(${GUI_PACOTE_DIR}/gui.3 ${b}/gui.3.gz)
gui_comprime(${GUI_PACOTE_DIR}/changelog ${b}/changelog.gz)
add_custom_target(gui_pacote_comprimidos ALL DEPENDS ${GUI_COMPRIMIDOS})

# ---- The framework's manual pages and Debian files (component dev).
install(FILES ${b}/gui.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
if(TARGET gui-captura)
  install(FILES ${b}/gui-captura.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${GUI_PACOTE_DIR}/copyright ${b}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libgui-dev COMPONENT dev EXCLUDE_FROM_ALL)

# ---- The game (component skyrazer): the program in a folder of its own,
# and the command, a launcher giving it its start-up settings (ambiente.sh,
# which scripts/play sources), where Debian keeps games.
set(SKYRAZER_COMANDO_DIR games CACHE STRING "Folder of the game's command, under the prefix")
set(SKYRAZER_PROGRAMA_DIR lib/games/skyrazer CACHE STRING "Folder of the game's program, under the prefix")
file(RELATIVE_PATH SKYRAZER_RELATIVO /${SKYRAZER_COMANDO_DIR} /${SKYRAZER_PROGRAMA_DIR}/skyrazer)
file(READ ${GUI_PACOTE_DIR}/ambiente.sh SKYRAZER_AMBIENTE)
string(STRIP "${SKYRAZER_AMBIENTE}" SKYRAZER_AMBIENTE)
configure_file(${GUI_PACOTE_DIR}/skyrazer.sh.in ${b}/skyrazer @ONLY)
configure_file(${GUI_PACOTE_DIR}/skyrazer.metainfo.xml.in ${b}/${SKYRAZER_ID}.metainfo.xml @ONLY)
install(TARGETS skyrazer RUNTIME DESTINATION ${SKYRAZER_PROGRAMA_DIR}
        COMPONENT skyrazer EXCLUDE_FROM_ALL)
install(PROGRAMS ${b}/skyrazer DESTINATION ${SKYRAZER_COMANDO_DIR}
        COMPONENT skyrazer EXCLUDE_FROM_ALL)
install(FILES ${GUI_PACOTE_DIR}/skyrazer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${SKYRAZER_ID}.desktop COMPONENT skyrazer EXCLUDE_FROM_ALL)
foreach(lado 64 256)
  install(FILES ${GUI_PACOTE_DIR}/skyrazer-${lado}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps
          RENAME skyrazer.png COMPONENT skyrazer EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${b}/${SKYRAZER_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT skyrazer EXCLUDE_FROM_ALL)
install(FILES ${b}/skyrazer.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        COMPONENT skyrazer EXCLUDE_FROM_ALL)
install(FILES ${GUI_PACOTE_DIR}/copyright ${b}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyrazer COMPONENT skyrazer EXCLUDE_FROM_ALL)

# ---- CPack: one Debian package per component. lintian finds no error
# and no warning in either (tests/release/check); of its informational
# tags, "package-contains-documentation-outside-usr-share-doc" names
# pagina.html and pagina_funcoes.txt, which are not documentation but the
# browser build's page template and list of helpers, read from
# share/gui by web builds.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyrazer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Skyrazer developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/pacotes)
set(CPACK_STRIP_FILES ON)
# The licence's own component (CMakeLists.txt) is left out: each package
# holds it in its copyright file.
set(CPACK_COMPONENTS_ALL dev skyrazer)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GUI_MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Dependencies on shared libraries come from dpkg-shlibdeps, run on the
# programs and gui-relogio.so.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_SKYRAZER_PACKAGE_NAME skyrazer)
set(CPACK_DEBIAN_SKYRAZER_PACKAGE_SECTION games)
# The game's accelerated renderer is OpenGL, which SDL loads at run time
# (libGL.so.1), so no library dependency names it.
set(CPACK_DEBIAN_SKYRAZER_PACKAGE_DEPENDS "libgl1")
set(CPACK_COMPONENT_SKYRAZER_DESCRIPTION
"arcade game: flatten the city below before your helicopter sinks into it
A helicopter crosses the window over twenty coloured buildings and sinks a
little lower at every pass. Release Space to drop a bomb: a hit knocks three
blocks off a building and scores three points. Touch a building or the
ground and the game is over.")

# libgui-dev: a game links with SDL2, SDL2_mixer and SDL2_gfx, found through
# pkg-config by both gui.pc and the CMake package; gui-captura runs the games
# on Xvfb.
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libgui-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsdl2-dev, libsdl2-mixer-dev, libsdl2-gfx-dev, pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "xvfb")
set(CPACK_COMPONENT_DEV_DESCRIPTION
"small procedural 2D game framework over SDL2 (development files)
gui owns a game's entry point, window, frame loop, input, drawing, a 24 x 39
bitmap font and sound; a game is five callbacks written in C or C++. This
package holds the headers, the static library, the CMake package and gui.pc,
a template game, gui-captura (plays a game on Xvfb from a timeline and
compares its frames with references) and the toolchain files for building
games for the browser and for Windows.")

include(CPack)
