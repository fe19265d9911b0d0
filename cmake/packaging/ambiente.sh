# The game's start-up settings, measured for it (docs/performance.md), where
# the environment does not set them. Sourced by scripts/play and copied into
# the packaged launcher (skyrazer.sh.in); POSIX sh. gui-captura's build
# reads LP_NUM_THREADS's line (tools/captura/CMakeLists.txt).
#
# Mesa's software renderer (llvmpipe, where there is no GPU driver) starts a
# rasterising thread per core; for a frame this small, rasterising on the
# main thread takes the least CPU and keeps the display's rate. A GPU
# driver ignores it.
: "${LP_NUM_THREADS:=0}"
export LP_NUM_THREADS
# libX11 reads the locale's whole Compose table at every start unless it
# has a directory to keep it compiled in (the same table, read faster).
if [ -z "${XCOMPOSECACHE:-}" ] && [ -n "${HOME:-}" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/skyrazer/compose
  if mkdir -p "$cache" 2>/dev/null; then
    XCOMPOSECACHE=$cache
    export XCOMPOSECACHE
  fi
fi
# Skyrazer plays no sound, so it needs no sound device: SDL's silent driver
# lets it start where none opens (no sound server, no card), unless the
# player names a driver.
: "${SDL_AUDIODRIVER:=dummy}"
export SDL_AUDIODRIVER
