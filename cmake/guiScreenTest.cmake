# gui_teste_de_tela(NOME name ALVO game ROTEIRO file REFERENCIAS dir
#                   [TOLERANCIA n] [MASCARA png] [PASTA dir]
#                   [OPCOES gui-captura-options...] [ARGUMENTOS game-args...])
#
# Adds a CTest test that plays the game target with gui-captura on a private
# X server, on the fixed clock, following the timeline (ROTEIRO), and
# compares every "shot NAME" with REFERENCIAS/NAME.png. The frames, the
# differences and what the game printed go to <build dir>/<name>/
# (<name>.captura/ when the game's own program is <build dir>/<name>, as
# with NOME jogo ALVO jogo). The game runs in PASTA, by default the folder
# of its program.
#
#   TOLERANCIA n      largest difference per colour channel still equal (0)
#   MASCARA png       pixels black or transparent in it are not compared
#   OPCOES ...        more gui-captura options (--fps 30, --tela 1280x1024...)
#   ARGUMENTOS ...    arguments for the game
#
# It also adds the target <name>-referencias: "cmake --build build --target
# <name>-referencias" plays the same run and writes its shots, and nothing
# else, into REFERENCIAS, making or remaking the references.
#
# In the browser and Windows builds there is no screen-test tool: the
# function does nothing there, and says so in one status line, so the same
# CMakeLists.txt configures for every platform.
#
# gui_add_screen_test(NAME TARGET TIMELINE REFERENCE [TOLERANCE] [MASK]
# [WORKING_DIRECTORY] [OPTIONS...] [ARGS...]) is the same function under its
# former name and keywords, in that order; it stays for this release.
function(gui_teste_de_tela)
  cmake_parse_arguments(PARSE_ARGV 0 T ""
    "NOME;ALVO;ROTEIRO;REFERENCIAS;TOLERANCIA;MASCARA;PASTA" "OPCOES;ARGUMENTOS")
  _gui_teste_de_tela(gui_teste_de_tela "NOME;ALVO;ROTEIRO;REFERENCIAS")
endfunction()

function(gui_add_screen_test)
  cmake_parse_arguments(PARSE_ARGV 0 T ""
    "NAME;TARGET;TIMELINE;REFERENCE;TOLERANCE;MASK;WORKING_DIRECTORY" "OPTIONS;ARGS")
  foreach(par NAME:NOME TARGET:ALVO TIMELINE:ROTEIRO REFERENCE:REFERENCIAS TOLERANCE:TOLERANCIA
              MASK:MASCARA WORKING_DIRECTORY:PASTA OPTIONS:OPCOES ARGS:ARGUMENTOS)
    string(REPLACE ":" ";" par "${par}")
    list(GET par 0 antigo)
    list(GET par 1 novo)
    if(DEFINED T_${antigo})
      set(T_${novo} "${T_${antigo}}")
    endif()
  endforeach()
  _gui_teste_de_tela(gui_add_screen_test "NAME;TARGET;TIMELINE;REFERENCE")
endfunction()

# The body of both, on the caller's T_<Portuguese keyword> values; quem is
# the caller's name and obrigatorias its required keywords, for messages.
function(_gui_teste_de_tela quem obrigatorias)
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${quem}: unknown arguments: ${T_UNPARSED_ARGUMENTS}")
  endif()
  set(novas NOME ALVO ROTEIRO REFERENCIAS)
  foreach(i RANGE 3)
    list(GET novas ${i} novo)
    if(NOT T_${novo})
      list(GET obrigatorias ${i} arg)
      message(FATAL_ERROR "${quem}: ${arg} is required")
    endif()
  endforeach()
  if(EMSCRIPTEN OR WIN32)
    get_property(dito GLOBAL PROPERTY GUI_SCREEN_TEST_SEM_FERRAMENTA)
    if(NOT dito)
      set_property(GLOBAL PROPERTY GUI_SCREEN_TEST_SEM_FERRAMENTA ON)
      message(STATUS "${quem}: no screen tests in this build (they run on the Linux desktop)")
    endif()
    return()
  endif()
  if(NOT TARGET gui::gui-captura)
    message(FATAL_ERROR "${quem}: gui-captura is not part of this gui build "
                        "(it needs Xlib, XTest and libpng: libx11-dev, libxtst-dev, libpng-dev)")
  endif()
  get_filename_component(roteiro "${T_ROTEIRO}" ABSOLUTE)
  get_filename_component(referencia "${T_REFERENCIAS}" ABSOLUTE)
  set(opcoes --roteiro "${roteiro}")
  if(T_PASTA)
    get_filename_component(dir "${T_PASTA}" ABSOLUTE)
  else()
    set(dir $<TARGET_FILE_DIR:${T_ALVO}>)
  endif()
  set(jogo --dir "${dir}" ${T_OPCOES} -- $<TARGET_FILE:${T_ALVO}> ${T_ARGUMENTOS})
  set(pasta "${CMAKE_CURRENT_BINARY_DIR}/${T_NOME}")
  set(saida "$<IF:$<STREQUAL:$<TARGET_FILE:${T_ALVO}>,${pasta}>,${pasta}.captura,${pasta}>")
  set(cmd $<TARGET_FILE:gui::gui-captura> --saida "${saida}"
          ${opcoes} --esperado "${referencia}")
  if(DEFINED T_TOLERANCIA)
    list(APPEND cmd --tolerancia ${T_TOLERANCIA})
  endif()
  if(T_MASCARA)
    get_filename_component(mascara "${T_MASCARA}" ABSOLUTE)
    list(APPEND cmd --mascara "${mascara}")
  endif()
  add_test(NAME ${T_NOME} COMMAND ${cmd} ${jogo})
  set_tests_properties(${T_NOME} PROPERTIES TIMEOUT 300)
  add_custom_target(${T_NOME}-referencias
    COMMAND $<TARGET_FILE:gui::gui-captura> --saida "${referencia}" --referencias ${opcoes} ${jogo}
    DEPENDS ${T_ALVO}
    COMMENT "Making the references of ${T_NOME} in ${referencia}"
    VERBATIM)
endfunction()
