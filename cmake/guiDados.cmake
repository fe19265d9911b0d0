# gui_dados(<target> [PASTA <folder>] [ARQUIVOS <file>...] [DESTINO <dir>])
#
# A game's data files (sounds, levels), declared once for every platform.
# Each file sits beside the program under its own name, so that som_tocar
# and fopen find it from ajuda_pasta_do_executavel (gui_ajuda.h):
#   PASTA     every file in the folder (relative to this CMakeLists), named
#             by its path inside it: dados/sons/pop.wav is sons/pop.wav
#   ARQUIVOS  single files, each named by its file name
#   DESTINO   where "cmake --install" puts them: the folder the program is
#             installed into (default bin, where install(TARGETS) puts it)
# On Linux and Windows they are copied beside the program at every build
# (only when changed), installed, and taken into gui_pacote's zip; in the
# browser they go into the page's .data at the same names, from the root
# the page's program runs in. A file added to PASTA is seen at the next
# build.
function(gui_dados alvo)
  cmake_parse_arguments(PARSE_ARGV 1 _gd "" "PASTA;DESTINO" "ARQUIVOS")
  if(_gd_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gui_dados(${alvo}): unknown arguments: ${_gd_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${alvo})
    message(FATAL_ERROR "gui_dados(${alvo}): no target ${alvo}")
  endif()
  if(NOT DEFINED _gd_PASTA AND NOT _gd_ARQUIVOS)
    message(FATAL_ERROR "gui_dados(${alvo}): give PASTA <folder> or ARQUIVOS <file>...")
  endif()
  set(_origens "")
  set(_nomes "")
  if(DEFINED _gd_PASTA)
    get_filename_component(_pasta "${_gd_PASTA}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${_pasta}")
      message(FATAL_ERROR "gui_dados(${alvo}): PASTA ${_gd_PASTA} is not a folder (${_pasta})")
    endif()
    file(GLOB_RECURSE _achados LIST_DIRECTORIES false CONFIGURE_DEPENDS "${_pasta}/*")
    list(SORT _achados)
    foreach(_a IN LISTS _achados)
      file(RELATIVE_PATH _n "${_pasta}" "${_a}")
      list(APPEND _origens "${_a}")
      list(APPEND _nomes "${_n}")
    endforeach()
  endif()
  foreach(_a IN LISTS _gd_ARQUIVOS)
    get_filename_component(_a "${_a}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${_a}" OR IS_DIRECTORY "${_a}")
      message(FATAL_ERROR "gui_dados(${alvo}): ARQUIVOS ${_a} is not a file")
    endif()
    get_filename_component(_n "${_a}" NAME)
    list(APPEND _origens "${_a}")
    list(APPEND _nomes "${_n}")
  endforeach()

  # One file per name, among these calls and the earlier ones.
  get_target_property(_antes ${alvo} GUI_DADOS_NOMES)
  if(NOT _antes)
    set(_antes "")
  endif()
  set(_todos ${_antes})
  foreach(_n IN LISTS _nomes)
    if(_n IN_LIST _todos)
      message(FATAL_ERROR "gui_dados(${alvo}): two data files named ${_n}")
    endif()
    list(APPEND _todos "${_n}")
  endforeach()
  set_property(TARGET ${alvo} APPEND PROPERTY GUI_DADOS_ORIGENS ${_origens})
  set_property(TARGET ${alvo} APPEND PROPERTY GUI_DADOS_NOMES ${_nomes})

  if(EMSCRIPTEN)
    foreach(_a _n IN ZIP_LISTS _origens _nomes)
      # emcc's file@name form: an @ of the names is written @@.
      string(REPLACE "@" "@@" _a_em "${_a}")
      string(REPLACE "@" "@@" _n_em "${_n}")
      target_link_options(${alvo} PRIVATE "SHELL:--preload-file \"${_a_em}@/${_n_em}\"")
      set_property(TARGET ${alvo} APPEND PROPERTY LINK_DEPENDS "${_a}")
    endforeach()
    return()
  endif()

  # The copies beside the program, made at each build of it, into its
  # output folder (named without $<TARGET_FILE_DIR>, which would make the
  # copies depend on the program they come before).
  set(_copia ${alvo}_dados)
  set(_rod "$<TARGET_PROPERTY:${alvo},RUNTIME_OUTPUT_DIRECTORY>")
  set(_dir "$<IF:$<BOOL:${_rod}>,${_rod},$<TARGET_PROPERTY:${alvo},BINARY_DIR>>")
  if(NOT TARGET ${_copia})
    add_custom_target(${_copia})
    add_dependencies(${alvo} ${_copia})
  endif()
  foreach(_a _n IN ZIP_LISTS _origens _nomes)
    get_filename_component(_sub "${_n}" DIRECTORY)
    add_custom_command(TARGET ${_copia} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_dir}/${_sub}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_a}" "${_dir}/${_n}"
      VERBATIM)
  endforeach()
  if(NOT DEFINED _gd_DESTINO)
    if(CMAKE_INSTALL_BINDIR)
      set(_gd_DESTINO ${CMAKE_INSTALL_BINDIR})
    else()
      set(_gd_DESTINO bin)
    endif()
  endif()
  foreach(_a _n IN ZIP_LISTS _origens _nomes)
    get_filename_component(_sub "${_n}" DIRECTORY)
    get_filename_component(_base "${_n}" NAME)
    install(FILES "${_a}" DESTINATION "${_gd_DESTINO}/${_sub}" RENAME "${_base}")
  endforeach()
endfunction()
