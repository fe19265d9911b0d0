# gui_pagina(<target> [COMO_JOGAR <text>] [TOQUE <key>...] [SONS] [GESTO_INICIAL])
#
# What a game's browser page says and does for it:
#   COMO_JOGAR  the how-to-play line shown under the game
#   TOQUE       keys, named as gui_tecla sees them, that a tap anywhere on
#               the page presses and releases (besides the left click a tap
#               always is): Space, Return, Escape, Tab, Backspace, Left, Up,
#               Right, Down, A to Z, 0 to 9
#   SONS        the game plays sounds: the page says so before it starts
#   GESTO_INICIAL  the key, click or tap that starts the page reaches the
#               game too, once it runs, as its first input (and its release,
#               when it comes); without it that gesture only starts the page,
#               so a title screen's "Space: play" waits for a second press
# The arguments are checked on every platform; only the browser build uses
# them (a script passed to emcc with --pre-js), so one CMakeLists serves the
# desktop, the browser and Windows. COMO_JOGAR is also the how-to-play line
# of gui_pacote's text for players.
function(gui_pagina alvo)
  cmake_parse_arguments(PARSE_ARGV 1 _gp "SONS;GESTO_INICIAL" "COMO_JOGAR" "TOQUE")
  if(_gp_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gui_pagina(${alvo}): unknown arguments: ${_gp_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${alvo})
    message(FATAL_ERROR "gui_pagina(${alvo}): no target ${alvo}")
  endif()
  set(_teclas "")
  foreach(_t IN LISTS _gp_TOQUE)
    if(NOT _t MATCHES "^(Space|Return|Escape|Tab|Backspace|Left|Up|Right|Down|[A-Z]|[0-9])$")
      message(FATAL_ERROR "gui_pagina(${alvo}): TOQUE ${_t} is not a key the page can press "
                          "(Space, Return, Escape, Tab, Backspace, Left, Up, Right, Down, A-Z, 0-9)")
    endif()
    string(APPEND _teclas "\"${_t}\",")
  endforeach()
  set_property(TARGET ${alvo} PROPERTY GUI_COMO_JOGAR "${_gp_COMO_JOGAR}")
  if(NOT EMSCRIPTEN)
    return()
  endif()

  # The text as a JavaScript string.
  set(_txt "${_gp_COMO_JOGAR}")
  string(REPLACE "\\" "\\\\" _txt "${_txt}")
  string(REPLACE "\"" "\\\"" _txt "${_txt}")
  string(REPLACE "\n" "\\n" _txt "${_txt}")
  string(REPLACE "\r" "" _txt "${_txt}")
  string(REPLACE "<" "\\x3c" _txt "${_txt}")
  string(REGEX REPLACE ",$" "" _teclas "${_teclas}")
  if(_gp_SONS)
    set(_sons true)
  else()
    set(_sons false)
  endif()
  if(_gp_GESTO_INICIAL)
    set(_gesto true)
  else()
    set(_gesto false)
  endif()
  set(_js "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${alvo}_pagina.js")
  file(WRITE "${_js}.novo"
       "// ${alvo}'s declarations for its page (gui_pagina).\n"
       "if (Module['declara']) Module['declara']({ 'comoJogar': \"${_txt}\", "
       "'toque': [${_teclas}], 'sons': ${_sons}, 'gesto': ${_gesto} });\n")
  configure_file("${_js}.novo" "${_js}" COPYONLY)
  file(REMOVE "${_js}.novo")
  target_link_options(${alvo} PRIVATE "SHELL:--pre-js \"${_js}\"")
  set_property(TARGET ${alvo} APPEND PROPERTY LINK_DEPENDS "${_js}")
endfunction()
