# Toolchain file for the browser: Debian's emscripten, with SDL2, SDL2_mixer
# and SDL2_gfx built for it. A game becomes a page:
#     cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/gui/web.cmake
#     cmake --build build-web
# Installed by libgui-dev, it takes the framework and its libraries from
# libgui-emscripten-dev (/usr/share/gui-web) and emscripten's cache as
# Debian ships it. In the source tree (or installed into a prefix of one's
# own with a browser build of gui), the libraries are the sysroot that
# scripts/web builds (by default ~/.cache/gui-web/sysroot; GUI_WEB_CACHE
# moves it), with a writable copy of emscripten's cache beside it.
if(CMAKE_CURRENT_LIST_DIR MATCHES "^/usr/lib/")
  set(_gui_web_pacote libgui-emscripten-dev)
  set(_gui_web_padrao /usr/share/gui-web)
else()
  set(_gui_web_pacote "")
  include(${CMAKE_CURRENT_LIST_DIR}/guiPastaCache.cmake)
  _gui_pasta_cache(_gui_web_padrao gui-web)
  string(APPEND _gui_web_padrao /sysroot)
endif()
set(GUI_WEB_SYSROOT "${_gui_web_padrao}" CACHE PATH "SDL2, SDL2_mixer and SDL2_gfx built for the browser")
if(NOT EXISTS "${GUI_WEB_SYSROOT}/lib/pkgconfig/SDL2_gfx.pc")
  if(_gui_web_pacote)
    message(FATAL_ERROR "No gui for the browser: apt-get install ${_gui_web_pacote}")
  endif()
  message(FATAL_ERROR "No browser sysroot in ${GUI_WEB_SYSROOT}: scripts/web builds it.")
endif()

# Node finds emscripten's modules in Debian's tree; a sysroot of scripts/web
# has emscripten's cache, a writable copy, beside it. The same environment
# again at build time, through the launchers.
set(ENV{NODE_PATH} "/usr/share/nodejs")
set(_gui_web_env "${CMAKE_COMMAND}" -E env "NODE_PATH=/usr/share/nodejs")
get_filename_component(_gui_web_cache "${GUI_WEB_SYSROOT}" DIRECTORY)
if(EXISTS "${_gui_web_cache}/em-cache")
  set(ENV{EM_CACHE} "${_gui_web_cache}/em-cache")
  set(ENV{EM_FROZEN_CACHE} "")
  list(APPEND _gui_web_env "EM_CACHE=$ENV{EM_CACHE}" "EM_FROZEN_CACHE=")
endif()
foreach(_lang C CXX)
  set(CMAKE_${_lang}_COMPILER_LAUNCHER ${_gui_web_env})
  set(CMAKE_${_lang}_LINKER_LAUNCHER ${_gui_web_env})
endforeach()

# Pages are built optimised unless a build type is given.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")
endif()

# pkg-config sees the sysroot alone.
set(ENV{PKG_CONFIG_LIBDIR} "${GUI_WEB_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The framework: libgui-emscripten-dev's, beside its libraries, or, for a
# copy of this file installed beside a browser build of gui, that build's.
if(EXISTS "${GUI_WEB_SYSROOT}/lib/cmake/gui/guiConfig.cmake")
  list(APPEND CMAKE_FIND_ROOT_PATH "${GUI_WEB_SYSROOT}")
elseif(EXISTS "${CMAKE_CURRENT_LIST_DIR}/guiConfig.cmake")
  get_filename_component(_gui_prefixo "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_gui_prefixo}")
endif()

# Programs built for the build machine (the example's sound generator) run
# under Node; emscripten 3.1.6's output needs Node's own fetch switched off.
find_program(_gui_node NAMES node nodejs)
if(_gui_node)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_gui_node};--no-experimental-fetch" CACHE STRING
      "Runs the programs built here")
endif()

execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE _gui_em_root
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _gui_em_rc)
if(NOT _gui_em_rc EQUAL 0 OR NOT EXISTS "${_gui_em_root}/cmake/Modules/Platform/Emscripten.cmake")
  set(_gui_em_root /usr/share/emscripten)
endif()
include("${_gui_em_root}/cmake/Modules/Platform/Emscripten.cmake")
