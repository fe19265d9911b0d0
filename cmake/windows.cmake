# Toolchain file for 64-bit Windows: Debian's mingw-w64, with SDL2,
# SDL2_mixer and SDL2_gfx built for it. A game becomes an .exe with the
# DLLs it needs beside it:
#     cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/gui/windows.cmake
#     cmake --build build-windows
# Installed by libgui-dev, it takes the framework and its libraries from
# libgui-mingw-w64-dev (/usr/x86_64-w64-mingw32). In the source tree (or
# installed into a prefix of one's own with a Windows build of gui), the
# libraries are the sysroot that scripts/windows builds (by default
# ~/.cache/gui-windows/sysroot; GUI_WINDOWS_CACHE moves it).
# Programs the build runs (and tests) run under Wine, in a Wine prefix of
# the build's own (<build>/wine), never in ~/.wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_gui_alvo x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_gui_alvo}-gcc)
set(CMAKE_CXX_COMPILER ${_gui_alvo}-g++)
set(CMAKE_RC_COMPILER ${_gui_alvo}-windres)

if(CMAKE_CURRENT_LIST_DIR MATCHES "^/usr/lib/")
  set(_gui_windows_pacote libgui-mingw-w64-dev)
  set(_gui_windows_padrao /usr/${_gui_alvo})
else()
  set(_gui_windows_pacote "")
  include(${CMAKE_CURRENT_LIST_DIR}/guiPastaCache.cmake)
  _gui_pasta_cache(_gui_windows_padrao gui-windows)
  string(APPEND _gui_windows_padrao /sysroot)
endif()
set(GUI_WINDOWS_SYSROOT "${_gui_windows_padrao}" CACHE PATH
    "SDL2, SDL2_mixer and SDL2_gfx built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GUI_WINDOWS_SYSROOT)
# scripts/windows builds the libraries themselves with this file, before the
# sysroot is complete (GUI_WINDOWS_SYSROOT_PARCIAL in the environment).
if(NOT DEFINED ENV{GUI_WINDOWS_SYSROOT_PARCIAL} AND NOT EXISTS "${GUI_WINDOWS_SYSROOT}/lib/pkgconfig/SDL2_gfx.pc")
  if(_gui_windows_pacote)
    message(FATAL_ERROR "No gui for Windows: apt-get install ${_gui_windows_pacote}")
  endif()
  message(FATAL_ERROR "No Windows sysroot in ${GUI_WINDOWS_SYSROOT}: scripts/windows builds it.")
endif()

# Games are built optimised unless a build type is given.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")
endif()

# The C and C++ runtimes go into each program: no libgcc or libstdc++ DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# pkg-config sees the sysroot alone.
set(ENV{PKG_CONFIG_LIBDIR} "${GUI_WINDOWS_SYSROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Searches stay inside the toolchain, the sysroot and the prefixes given.
# Cross-compiling mode re-roots every prefix under the roots, which hides a
# prefix given in CMAKE_PREFIX_PATH: each one is a root too. The framework
# is libgui-mingw-w64-dev's, beside its libraries, or, for a copy of this
# file installed beside a Windows build of gui, that build's.
list(APPEND CMAKE_PREFIX_PATH "${GUI_WINDOWS_SYSROOT}")
if(NOT EXISTS "${GUI_WINDOWS_SYSROOT}/lib/cmake/gui/guiConfig.cmake" AND
   EXISTS "${CMAKE_CURRENT_LIST_DIR}/guiConfig.cmake")
  get_filename_component(_gui_prefixo "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  list(APPEND CMAKE_PREFIX_PATH "${_gui_prefixo}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_gui_alvo} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (the examples' sound generator at build
# time, tests), quietly, without the .NET and browser installers Wine
# offers when it makes a prefix.
find_program(_gui_wine wine)
if(_gui_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;${_gui_wine}"
      CACHE STRING "Runs the programs built here")
endif()
