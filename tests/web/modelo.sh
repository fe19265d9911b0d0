#!/usr/bin/env bash
# An author's game for the browser, the documented way: the browser build
# WEB installed in the prefix GUI (by CTest's instala_framework), template/
# copied out and built with the installed web.cmake. Leaves
# WEB/modelo/jogo/build-web/jogo.html.
#   modelo.sh WEB GUI TEMPLATE
set -euo pipefail
web=$1 gui=$2 template=$3
out=$web/modelo
rm -rf "$out"
mkdir -p "$out"
[ -f "$gui/lib/cmake/gui/web.cmake" ] ||
  { echo "no browser build installed in $gui (\"scripts/web test BUILD\" makes $web)"; exit 1; }
cp -r "$template" "$out/jogo"
cd "$out/jogo"
if ! { cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE="$gui/lib/cmake/gui/web.cmake" &&
       cmake --build build-web; } >"$out/build.log" 2>&1; then
  echo "the template did not build for the browser:"
  cat "$out/build.log"
  exit 1
fi
for f in jogo.html jogo.js jogo.wasm; do
  [ -s "build-web/$f" ] || { echo "no build-web/$f after the build; files: $(ls build-web)"; exit 1; }
done
# Nothing from the source tree: the page's template and helpers come from the prefix.
if grep -rl -- "$(cd "$template/.." && pwd)/framework" build-web/CMakeFiles >/dev/null 2>&1; then
  echo "the template's build used the source tree's framework/"
  exit 1
fi
echo "built $out/jogo/build-web/jogo.html"
