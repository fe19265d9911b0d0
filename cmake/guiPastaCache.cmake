# guiPastaCache.cmake -- the cache folder of a cross build's sysroot, for
# the toolchain files (web.cmake, windows.cmake) that include it. The rule
# is scripts/comum.sh's pasta_cache, so the toolchain finds the sysroot
# where the script built it.

# _gui_pasta_cache(var NOME): var is the cache folder NOME (gui-web,
# gui-windows): $GUI_<NOME>_CACHE when set (GUI_WEB_CACHE for gui-web),
# else NOME under $XDG_CACHE_HOME, else under ~/.cache. An empty variable
# counts as unset.
function(_gui_pasta_cache var nome)
  string(REGEX REPLACE "^gui-" "" v "${nome}")
  string(TOUPPER "GUI_${v}_CACHE" v)
  if(NOT "$ENV{${v}}" STREQUAL "")
    set(pasta "$ENV{${v}}")
  elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(pasta "$ENV{XDG_CACHE_HOME}/${nome}")
  else()
    set(pasta "$ENV{HOME}/.cache/${nome}")
  endif()
  set(${var} "${pasta}" PARENT_SCOPE)
endfunction()
