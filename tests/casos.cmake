# casos.cmake -- read by CTest, never by the build: the GoogleTest cases of
# one program, each added as a test of its own (gui_casos() in
# tests/CMakeLists.txt writes the file that sets the variables below and
# reads this one).
#
#   gui_programa     the test program
#   gui_nome         its target's name, the cases' prefix ("name.Suite.Case")
#   gui_ambiente     the environment it is listed in (its tests' ENVIRONMENT)
#   gui_pasta        the tests' working folder
#   gui_lista        the file of tests written from the listing
#   gui_propriedades the tests' properties, as set_tests_properties takes them
#   gui_cmake        cmake, whose "-E env" lists the program
#   gui_arquivo      the file that sets these
#
# The program is listed with --gtest_list_tests only when it, that file or
# this one is newer than the last listing, and each case runs as
# "program --gtest_filter=Suite.Case".
# A listing that fails adds one failing test, named as the program, that
# says why: CTest goes on with the rest.

# ---- Constants
set(gui_limite_lista 60)  # seconds a listing may take

# ---- The listing
if(NOT EXISTS "${gui_programa}")
  add_test("${gui_nome}_NOT_BUILT" "${gui_nome}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${gui_lista}" OR NOT "${gui_lista}" IS_NEWER_THAN "${gui_programa}" OR
   NOT "${gui_lista}" IS_NEWER_THAN "${gui_arquivo}" OR
   NOT "${gui_lista}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${gui_cmake}" -E env ${gui_ambiente} "${gui_programa}" --gtest_list_tests
                  WORKING_DIRECTORY "${gui_pasta}" TIMEOUT ${gui_limite_lista}
                  OUTPUT_VARIABLE gui_saida ERROR_VARIABLE gui_saida RESULT_VARIABLE gui_rc)
  if(NOT gui_rc STREQUAL "0")
    set(gui_porque "${gui_programa} --gtest_list_tests ended with ${gui_rc}:\n${gui_saida}")
    add_test("${gui_nome}" "${gui_cmake}" -E echo "${gui_porque}")
    set_tests_properties("${gui_nome}" PROPERTIES WILL_FAIL TRUE)
    return()
  endif()

  # "Suite." opens a suite and "  Case" names one; a parameterised case
  # carries "  # GetParam() = ..." after its name.
  string(REPLACE ";" "\\;" gui_saida "${gui_saida}")
  string(REPLACE "\n" ";" gui_linhas "${gui_saida}")
  set(gui_suite "")
  set(gui_texto "")
  foreach(gui_l IN LISTS gui_linhas)
    if(gui_l MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(gui_suite "${CMAKE_MATCH_1}")
    elseif(gui_suite AND gui_l MATCHES "^  ([^ ]+)")
      set(gui_caso "${gui_suite}.${CMAKE_MATCH_1}")
      set(gui_teste "[==[${gui_nome}.${gui_caso}]==]")
      string(APPEND gui_texto
        "add_test(${gui_teste} [==[${gui_programa}]==] [==[--gtest_filter=${gui_caso}]==])\n"
        "set_tests_properties(${gui_teste} PROPERTIES WORKING_DIRECTORY [==[${gui_pasta}]==]\n"
        "  SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] ${gui_propriedades})\n")
      if(gui_caso MATCHES "(^|\\.)DISABLED_")
        string(APPEND gui_texto "set_tests_properties(${gui_teste} PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  endforeach()
  if(gui_texto STREQUAL "")
    string(APPEND gui_texto "add_test([==[${gui_nome}]==] [==[${gui_cmake}]==] -E echo\n"
           "  [==[${gui_programa} lists no case]==])\n"
           "set_tests_properties([==[${gui_nome}]==] PROPERTIES WILL_FAIL TRUE)\n")
  endif()
  # Written beside and renamed, so that a CTest reading at the same time
  # never sees half of it.
  string(RANDOM LENGTH 8 gui_sufixo)
  file(WRITE "${gui_lista}.${gui_sufixo}" "${gui_texto}")
  file(RENAME "${gui_lista}.${gui_sufixo}" "${gui_lista}")
endif()
include("${gui_lista}")
