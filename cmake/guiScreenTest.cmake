# gui_add_screen_test(NAME name TARGET game TIMELINE file REFERENCE dir
#                     [TOLERANCE n] [MASK png] [WORKING_DIRECTORY dir]
#                     [OPTIONS gui-captura-options...] [ARGS game-args...])
#
# Adds a CTest test that plays the game target with gui-captura on a private
# X server, on the fixed clock, following the timeline, and compares every
# "shot NAME" with REFERENCE/NAME.png. The frames, the differences and what
# the game printed go to <build dir>/<name>/. The game runs in
# WORKING_DIRECTORY, by default the folder of its program.
function(gui_add_screen_test)
  cmake_parse_arguments(PARSE_ARGV 0 T ""
    "NAME;TARGET;TIMELINE;REFERENCE;TOLERANCE;MASK;WORKING_DIRECTORY" "OPTIONS;ARGS")
  foreach(arg NAME TARGET TIMELINE REFERENCE)
    if(NOT T_${arg})
      message(FATAL_ERROR "gui_add_screen_test: ${arg} is required")
    endif()
  endforeach()
  if(NOT TARGET gui::gui-captura)
    message(FATAL_ERROR "gui_add_screen_test: gui-captura is not part of this gui build "
                        "(it needs Xlib, XTest and libpng)")
  endif()
  get_filename_component(roteiro "${T_TIMELINE}" ABSOLUTE)
  get_filename_component(referencia "${T_REFERENCE}" ABSOLUTE)
  set(cmd $<TARGET_FILE:gui::gui-captura> --saida "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}"
          --roteiro "${roteiro}" --esperado "${referencia}")
  if(DEFINED T_TOLERANCE)
    list(APPEND cmd --tolerancia ${T_TOLERANCE})
  endif()
  if(T_MASK)
    get_filename_component(mascara "${T_MASK}" ABSOLUTE)
    list(APPEND cmd --mascara "${mascara}")
  endif()
  if(T_WORKING_DIRECTORY)
    get_filename_component(dir "${T_WORKING_DIRECTORY}" ABSOLUTE)
  else()
    set(dir $<TARGET_FILE_DIR:${T_TARGET}>)
  endif()
  list(APPEND cmd --dir "${dir}" ${T_OPTIONS} -- $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
  add_test(NAME ${T_NAME} COMMAND ${cmd})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
endfunction()
