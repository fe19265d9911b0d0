# Windows builds of gui: the DLLs a game needs beside its .exe, and the
# .exe's icon and version (gui_windows_recursos, below).
#
# GUI_WINDOWS_DLLS lists SDL2.dll, SDL2_mixer.dll and libSDL2_gfx-1-0-0.dll
# as found in the sysroot of windows.cmake (in bin/, or in lib/ where
# Debian keeps the DLLs of cross-built libraries). gui_copia_dlls(target...)
# copies them beside each of these executables after every build of it, so
# that the program runs from its build folder as it will from its zip.
set(_gui_dlls SDL2.dll SDL2_mixer.dll libSDL2_gfx-1-0-0.dll)
find_path(GUI_WINDOWS_DLL_DIR SDL2.dll PATH_SUFFIXES bin lib
          DOC "Folder with the DLLs of SDL2, SDL2_mixer and SDL2_gfx for Windows")
set(GUI_WINDOWS_DLLS "")
foreach(_dll ${_gui_dlls})
  if(NOT EXISTS "${GUI_WINDOWS_DLL_DIR}/${_dll}")
    message(FATAL_ERROR "No ${_dll} in GUI_WINDOWS_DLL_DIR (${GUI_WINDOWS_DLL_DIR}): "
                        "install libgui-mingw-w64-dev (or build them with scripts/windows)")
  endif()
  list(APPEND GUI_WINDOWS_DLLS "${GUI_WINDOWS_DLL_DIR}/${_dll}")
endforeach()

function(gui_copia_dlls)
  foreach(alvo ${ARGN})
    add_custom_command(TARGET ${alvo} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${GUI_WINDOWS_DLLS} $<TARGET_FILE_DIR:${alvo}>
      VERBATIM)
  endforeach()
endfunction()

# gui_windows_recursos(<target> VERSAO <x.y.z> [ICONE <file.ico>] [NOME <text>])
#
# The .exe's resources, which Explorer shows: the icon (an .ico file, for
# instance made from a PNG with ImageMagick: convert jogo.png jogo.ico) and
# the version information, VERSAO as file and product version and NOME
# (by default the target's name) as product name and description. They are
# written into a resource file compiled with windres (CMake's RC language).
enable_language(RC)
function(gui_windows_recursos alvo)
  cmake_parse_arguments(PARSE_ARGV 1 _gr "" "VERSAO;ICONE;NOME" "")
  if(_gr_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gui_windows_recursos(${alvo}): unknown arguments: ${_gr_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${alvo})
    message(FATAL_ERROR "gui_windows_recursos(${alvo}): no target ${alvo}")
  endif()
  if(NOT _gr_VERSAO MATCHES "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?$")
    message(FATAL_ERROR "gui_windows_recursos(${alvo}): VERSAO \"${_gr_VERSAO}\" is not N, N.N or N.N.N")
  endif()
  set(_maior ${CMAKE_MATCH_1})
  set(_menor "${CMAKE_MATCH_3}")
  set(_revisao "${CMAKE_MATCH_5}")
  if(_menor STREQUAL "")
    set(_menor 0)
  endif()
  if(_revisao STREQUAL "")
    set(_revisao 0)
  endif()
  set(_numeros "${_maior},${_menor},${_revisao}")
  set(_texto "${_maior}.${_menor}.${_revisao}")
  if(NOT _gr_NOME)
    set(_gr_NOME ${alvo})
  endif()
  string(REPLACE "\"" "\"\"" _nome "${_gr_NOME}")
  set(_rc "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${alvo}_recursos.rc")
  set(_txt "// ${alvo}'s resources (gui_windows_recursos).\n#include <winver.h>\n")
  if(_gr_ICONE)
    get_filename_component(_ico "${_gr_ICONE}" ABSOLUTE)
    if(NOT EXISTS "${_ico}")
      message(FATAL_ERROR "gui_windows_recursos(${alvo}): no icon file ${_ico}")
    endif()
    string(APPEND _txt "1 ICON \"${_ico}\"\n")
    set_property(SOURCE "${_rc}" APPEND PROPERTY OBJECT_DEPENDS "${_ico}")
  endif()
  get_target_property(_exe ${alvo} OUTPUT_NAME)
  if(NOT _exe)
    set(_exe ${alvo})
  endif()
  string(APPEND _txt
    "VS_VERSION_INFO VERSIONINFO\n"
    "FILEVERSION ${_numeros},0\nPRODUCTVERSION ${_numeros},0\n"
    "FILEOS VOS__WINDOWS32\nFILETYPE VFT_APP\n"
    "BEGIN\n"
    "  BLOCK \"StringFileInfo\"\n  BEGIN\n    BLOCK \"040904B0\"\n    BEGIN\n"
    "      VALUE \"FileDescription\", \"${_nome}\"\n"
    "      VALUE \"FileVersion\", \"${_texto}\"\n"
    "      VALUE \"InternalName\", \"${_exe}\"\n"
    "      VALUE \"OriginalFilename\", \"${_exe}.exe\"\n"
    "      VALUE \"ProductName\", \"${_nome}\"\n"
    "      VALUE \"ProductVersion\", \"${_texto}\"\n"
    "    END\n  END\n"
    "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x409, 1200\n  END\n"
    "END\n")
  file(WRITE "${_rc}.novo" "${_txt}")
  configure_file("${_rc}.novo" "${_rc}" COPYONLY)
  file(REMOVE "${_rc}.novo")
  target_sources(${alvo} PRIVATE "${_rc}")
endfunction()
