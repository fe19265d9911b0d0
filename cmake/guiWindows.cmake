# Windows builds of gui: the DLLs a game needs beside its .exe.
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
