# gui_add_screen_test(NAME name TARGET game TIMELINE file REFERENCE dir
#                     [TOLERANCE n] [MASK png] [WORKING_DIRECTORY dir]
#                     [OPTIONS gui-captura-options...] [ARGS game-args...])
#
# Adds a CTest test that plays the game target with gui-captura on a private
# X server, on the fixed clock, following the timeline, and compares every
# "shot NAME" with REFERENCE/NAME.png. The frames, the differences and what
# the game printed go to <build dir>/<name>/ (<name>.captura/ when the game's
# own program is <build dir>/<name>, as with NAME jogo TARGET jogo). The game runs in
# WORKING_DIRECTORY, by default the folder of its program.
#
#   TOLERANCE n   largest difference per colour channel still equal (0)
#   MASK png      pixels black or transparent in it are not compared
#   OPTIONS ...   more gui-captura options (--fps 30, --tela 1280x1024...)
#   ARGS ...      arguments for the game
#
# It also adds the target <name>-referencias: "cmake --build build --target
# <name>-referencias" plays the same run and writes its shots, and nothing
# else, into REFERENCE, making or remaking the references.
#
# In the browser and Windows builds there is no screen-test tool: the
# function does nothing there, and says so in one status line, so the same
# CMakeLists.txt configures for every platform.
function(gui_add_screen_test)
  cmake_parse_arguments(PARSE_ARGV 0 T ""
    "NAME;TARGET;TIMELINE;REFERENCE;TOLERANCE;MASK;WORKING_DIRECTORY" "OPTIONS;ARGS")
  foreach(arg NAME TARGET TIMELINE REFERENCE)
    if(NOT T_${arg})
      message(FATAL_ERROR "gui_add_screen_test: ${arg} is required")
    endif()
  endforeach()
  if(EMSCRIPTEN OR WIN32)
    get_property(dito GLOBAL PROPERTY GUI_SCREEN_TEST_SEM_FERRAMENTA)
    if(NOT dito)
      set_property(GLOBAL PROPERTY GUI_SCREEN_TEST_SEM_FERRAMENTA ON)
      message(STATUS "gui_add_screen_test: no screen tests in this build (they run on the Linux desktop)")
    endif()
    return()
  endif()
  if(NOT TARGET gui::gui-captura)
    message(FATAL_ERROR "gui_add_screen_test: gui-captura is not part of this gui build "
                        "(it needs Xlib, XTest and libpng: libx11-dev, libxtst-dev, libpng-dev)")
  endif()
  get_filename_component(roteiro "${T_TIMELINE}" ABSOLUTE)
  get_filename_component(referencia "${T_REFERENCE}" ABSOLUTE)
  set(opcoes --roteiro "${roteiro}")
  if(T_WORKING_DIRECTORY)
    get_filename_component(dir "${T_WORKING_DIRECTORY}" ABSOLUTE)
  else()
    set(dir $<TARGET_FILE_DIR:${T_TARGET}>)
  endif()
  set(jogo --dir "${dir}" ${T_OPTIONS} -- $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
  set(pasta "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}")
  set(saida "$<IF:$<STREQUAL:$<TARGET_FILE:${T_TARGET}>,${pasta}>,${pasta}.captura,${pasta}>")
  set(cmd $<TARGET_FILE:gui::gui-captura> --saida "${saida}"
          ${opcoes} --esperado "${referencia}")
  if(DEFINED T_TOLERANCE)
    list(APPEND cmd --tolerancia ${T_TOLERANCE})
  endif()
  if(T_MASK)
    get_filename_component(mascara "${T_MASK}" ABSOLUTE)
    list(APPEND cmd --mascara "${mascara}")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${cmd} ${jogo})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
  add_custom_target(${T_NAME}-referencias
    COMMAND $<TARGET_FILE:gui::gui-captura> --saida "${referencia}" --referencias ${opcoes} ${jogo}
    DEPENDS ${T_TARGET}
    COMMENT "Making the references of ${T_NAME} in ${referencia}"
    VERBATIM)
endfunction()
