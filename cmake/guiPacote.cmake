# gui_pacote(<target> [DESCRICAO <text>] [LICENCA <file>] [NOME <name>])
#
# The players' file of the platform being built, written into the build
# folder by the target "pacote" (cmake --build <build> --target pacote):
#   browser  <name>-<version>-web.zip: the page as index.html at the zip's
#            root, beside its .js, .wasm and .data, by relative paths, as
#            HTML5 game hosts take it
#   Windows  <name>-<version>-windows-x86_64.zip: one folder <name>-<version>
#            -windows-x86_64 with the stripped .exe, its DLLs, the data files
#            (gui_dados) and LEIA-ME.txt for the player
#   Linux    <name>-<version>-linux-<processor>.tar.gz: the same folder with
#            the stripped program
# LEIA-ME.txt says what the game is (DESCRICAO), how to play (gui_pagina's
# COMO_JOGAR, the page's line) and holds the licence (LICENCA, default the
# LICENSE or COPYING file beside the project's top CMakeLists, if any).
# <name> is NOME (default the target's name) and <version> the project's
# (project(... VERSION x.y.z)). A project with several games calls it for
# each: "pacote" makes them all, pacote_<target> one.
#
# Run with "cmake -P" the file makes the players' file itself, from the
# settings gui_pacote wrote for one target (-DGUI_PACOTE_CONFIG=<file>).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.21)  # file(COPY_FILE), IN_LIST, ZIP_LISTS
  include("${GUI_PACOTE_CONFIG}")
  set(_nome "${NOME}-${VERSAO}-${SUFIXO}")
  set(_montagem "${SAIDA}/CMakeFiles/pacote_${NOME}")
  file(REMOVE_RECURSE "${_montagem}")
  file(REMOVE "${SAIDA}/${_nome}${EXTENSAO}")
  get_filename_component(_dir "${PROGRAMA}" DIRECTORY)
  get_filename_component(_base "${PROGRAMA}" NAME_WE)
  set(_mtime "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(_mtime "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
  endif()

  if(PLATAFORMA STREQUAL "web")
    # The page and what emcc wrote beside it, then any other file of the
    # build folder the page names by a relative path.
    file(MAKE_DIRECTORY "${_montagem}")
    file(COPY_FILE "${PROGRAMA}" "${_montagem}/index.html")
    set(_arquivos index.html)
    foreach(_ext js wasm data)
      if(EXISTS "${_dir}/${_base}.${_ext}")
        file(COPY_FILE "${_dir}/${_base}.${_ext}" "${_montagem}/${_base}.${_ext}")
        list(APPEND _arquivos "${_base}.${_ext}")
      endif()
    endforeach()
    file(READ "${PROGRAMA}" _pagina)
    string(REGEX MATCHALL "(src|href)=\"[^\"#?:]+\"" _refs "${_pagina}")
    foreach(_r IN LISTS _refs)
      string(REGEX REPLACE "^[a-z]+=\"(.*)\"$" "\\1" _r "${_r}")
      if(NOT _r MATCHES "^/" AND NOT _r MATCHES "\\.\\." AND EXISTS "${_dir}/${_r}"
         AND NOT IS_DIRECTORY "${_dir}/${_r}" AND NOT _r IN_LIST _arquivos)
        get_filename_component(_sub "${_r}" DIRECTORY)
        file(MAKE_DIRECTORY "${_montagem}/${_sub}")
        file(COPY_FILE "${_dir}/${_r}" "${_montagem}/${_r}")
        list(APPEND _arquivos "${_r}")
      endif()
    endforeach()
    list(SORT _arquivos)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${SAIDA}/${_nome}${EXTENSAO}" --format=zip
                            ${_mtime} -- ${_arquivos}
                    WORKING_DIRECTORY "${_montagem}" RESULT_VARIABLE _rc)
  else()
    set(_pasta "${_montagem}/${_nome}")
    file(MAKE_DIRECTORY "${_pasta}")
    get_filename_component(_prog "${PROGRAMA}" NAME)
    file(COPY_FILE "${PROGRAMA}" "${_pasta}/${_prog}")
    set(_despir "${_pasta}/${_prog}")
    foreach(_dll IN LISTS DLLS)
      get_filename_component(_n "${_dll}" NAME)
      file(COPY_FILE "${_dll}" "${_pasta}/${_n}")
      list(APPEND _despir "${_pasta}/${_n}")
    endforeach()
    # The symbols a player's machine never needs.
    if(STRIP)
      execute_process(COMMAND "${STRIP}" --strip-unneeded ${_despir} RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "${STRIP} failed on ${_despir}")
      endif()
    endif()
    foreach(_a _n IN ZIP_LISTS DADOS_ORIGENS DADOS_NOMES)
      get_filename_component(_sub "${_n}" DIRECTORY)
      file(MAKE_DIRECTORY "${_pasta}/${_sub}")
      file(COPY_FILE "${_a}" "${_pasta}/${_n}")
    endforeach()

    # The player's text; Windows' line ends on Windows.
    set(_txt "${NOME} ${VERSAO}\n")
    if(DESCRICAO)
      string(APPEND _txt "\n${DESCRICAO}\n")
    endif()
    if(COMO_JOGAR)
      string(APPEND _txt "\nHow to play: ${COMO_JOGAR}\n")
    endif()
    if(PLATAFORMA STREQUAL "windows")
      string(APPEND _txt "\nTo play, open ${_prog} in this folder; keep the other files beside it."
                         "\nOn a machine with no sound device, set SDL_AUDIODRIVER=dummy to play without sound.\n")
    else()
      string(APPEND _txt "\nTo play, run ./${_prog} from this folder or anywhere else; keep the other"
                         "\nfiles beside it. It needs SDL2, SDL2_mixer and SDL2_gfx installed"
                         "\n(on Debian: libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-gfx-1.0-0)."
                         "\nOn a machine with no sound device, SDL_AUDIODRIVER=dummy plays without sound.\n")
    endif()
    if(LICENCA)
      file(READ "${LICENCA}" _licenca)
      string(APPEND _txt "\nLicence:\n\n${_licenca}")
    endif()
    if(PLATAFORMA STREQUAL "windows")
      string(REPLACE "\r\n" "\n" _txt "${_txt}")
      string(REPLACE "\n" "\r\n" _txt "${_txt}")
    endif()
    file(WRITE "${_pasta}/LEIA-ME.txt" "${_txt}")

    file(GLOB_RECURSE _arquivos LIST_DIRECTORIES false RELATIVE "${_montagem}" "${_pasta}/*")
    list(SORT _arquivos)
    if(EXTENSAO STREQUAL ".zip")
      set(_formato cf "${SAIDA}/${_nome}${EXTENSAO}" --format=zip)
    else()
      set(_formato czf "${SAIDA}/${_nome}${EXTENSAO}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar ${_formato} ${_mtime} -- ${_arquivos}
                    WORKING_DIRECTORY "${_montagem}" RESULT_VARIABLE _rc)
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "writing ${SAIDA}/${_nome}${EXTENSAO} failed")
  endif()
  file(REMOVE_RECURSE "${_montagem}")
  message(STATUS "${SAIDA}/${_nome}${EXTENSAO}")
  return()
endif()

set(_gui_pacote_script "${CMAKE_CURRENT_LIST_FILE}")

function(gui_pacote alvo)
  cmake_parse_arguments(PARSE_ARGV 1 _gp "" "DESCRICAO;LICENCA;NOME" "")
  if(_gp_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gui_pacote(${alvo}): unknown arguments: ${_gp_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${alvo})
    message(FATAL_ERROR "gui_pacote(${alvo}): no target ${alvo}")
  endif()
  if(NOT PROJECT_VERSION)
    message(FATAL_ERROR "gui_pacote(${alvo}): the project has no version: "
                        "declare it, as in project(${PROJECT_NAME} VERSION 1.0.0)")
  endif()
  if(NOT _gp_NOME)
    set(_gp_NOME ${alvo})
  endif()
  if(NOT _gp_NOME MATCHES "^[A-Za-z0-9][A-Za-z0-9._+-]*$")
    message(FATAL_ERROR "gui_pacote(${alvo}): NOME ${_gp_NOME} is not a file name of letters, "
                        "digits and . _ + -")
  endif()
  if(DEFINED _gp_LICENCA)
    get_filename_component(_gp_LICENCA "${_gp_LICENCA}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${_gp_LICENCA}")
      message(FATAL_ERROR "gui_pacote(${alvo}): no LICENCA file ${_gp_LICENCA}")
    endif()
  else()
    foreach(_l LICENSE LICENSE.txt COPYING)
      if(EXISTS "${PROJECT_SOURCE_DIR}/${_l}")
        set(_gp_LICENCA "${PROJECT_SOURCE_DIR}/${_l}")
        break()
      endif()
    endforeach()
  endif()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _proc)
  if(_proc STREQUAL "amd64")
    set(_proc x86_64)
  endif()
  set(_dlls "")
  if(EMSCRIPTEN)
    set(_plataforma web)
    set(_sufixo web)
    set(_ext .zip)
  elseif(WIN32)
    set(_plataforma windows)
    set(_sufixo windows-${_proc})
    set(_ext .zip)
    set(_dlls ${GUI_WINDOWS_DLLS})
  else()
    set(_plataforma linux)
    set(_sufixo linux-${_proc})
    set(_ext .tar.gz)
  endif()

  # The settings, with what the target says only at generation.
  set(_config "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/pacote_${alvo}.cmake")
  set(_p "$<TARGET_PROPERTY:${alvo},GUI_DADOS_ORIGENS>")
  set(_n "$<TARGET_PROPERTY:${alvo},GUI_DADOS_NOMES>")
  file(GENERATE OUTPUT "${_config}" CONTENT
"set(PLATAFORMA ${_plataforma})
set(SUFIXO ${_sufixo})
set(EXTENSAO ${_ext})
set(NOME [==[${_gp_NOME}]==])
set(VERSAO [==[${PROJECT_VERSION}]==])
set(PROGRAMA [==[$<TARGET_FILE:${alvo}>]==])
set(SAIDA [==[${CMAKE_BINARY_DIR}]==])
set(STRIP [==[${CMAKE_STRIP}]==])
set(DLLS [==[${_dlls}]==])
set(DADOS_ORIGENS [==[${_p}]==])
set(DADOS_NOMES [==[${_n}]==])
set(DESCRICAO [==[${_gp_DESCRICAO}]==])
set(COMO_JOGAR [==[$<TARGET_PROPERTY:${alvo},GUI_COMO_JOGAR>]==])
set(LICENCA [==[${_gp_LICENCA}]==])
")
  add_custom_target(pacote_${alvo}
    COMMAND "${CMAKE_COMMAND}" "-DGUI_PACOTE_CONFIG=${_config}" -P "${_gui_pacote_script}"
    COMMENT "Writing the players' file of ${alvo}"
    VERBATIM)
  add_dependencies(pacote_${alvo} ${alvo})
  if(TARGET ${alvo}_dados)
    add_dependencies(pacote_${alvo} ${alvo}_dados)
  endif()
  if(NOT TARGET pacote)
    add_custom_target(pacote)
  endif()
  add_dependencies(pacote pacote_${alvo})
endfunction()
