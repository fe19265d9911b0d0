#!/usr/bin/env bash
# One CMakeLists.txt with a screen test, for the desktop and the browser:
# the template with gui_add_screen_test() added, built against the desktop
# build installed in the prefix GUI (its references made by the
# <name>-referencias target, then its test passed), and configured and
# built against the browser build installed in the prefix WEB (the
# function does nothing there, with one status line). Status 77 when there
# is no browser build.
#   plataformas.sh GUI WEB TEMPLATE
set -euo pipefail
gui=$1 web=$2 template=$3
out=$(mktemp -d /tmp/gui-plataformas-XXXXXX)
trap 'rm -rf "$out"' EXIT

# Runs a step quietly; on failure prints the step, its output, and fails.
passo() {  # description command...
  local nome=$1; shift
  if ! "$@" >"$out/passo.log" 2>&1; then
    echo "$nome failed: $*"
    cat "$out/passo.log"
    exit 1
  fi
}

cp -r "$template" "$out/jogo"
cd "$out/jogo"
cat >>CMakeLists.txt <<'FIM'

enable_testing()
gui_add_screen_test(NAME tela TARGET jogo TIMELINE tela.roteiro REFERENCE ref)
FIM
printf 'frame 1 shot inicio\nframe 5 drag left 320 240 100 90 5\nframe 60 shot fim\n' >tela.roteiro

# The desktop: references made, then the test passes.
passo "configuring for the desktop" cmake -S . -B build -DCMAKE_PREFIX_PATH="$gui"
passo "building for the desktop" cmake --build build
passo "making the references" cmake --build build --target tela-referencias
ls ref >"$out/ref.txt"
if [ "$(cat "$out/ref.txt")" != "$(printf 'fim.png\ninicio.png')" ]; then
  echo "the references target wrote more or less than the shots into ref/:"
  cat "$out/ref.txt"
  exit 1
fi
passo "the screen test" ctest --test-dir build --output-on-failure

# The browser: the same file configures and builds, without a test.
if [ ! -f "$web/lib/cmake/gui/web.cmake" ]; then
  echo "no browser build installed in $web (\"scripts/web test BUILD\" makes it): the browser half is skipped"
  exit 77
fi
passo "configuring for the browser" \
  cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE="$web/lib/cmake/gui/web.cmake"
linhas=$(grep -c "gui_add_screen_test: no screen tests in this build" "$out/passo.log" || true)
if [ "$linhas" != 1 ]; then
  echo "expected one status line from gui_add_screen_test in the browser build, found $linhas:"
  cat "$out/passo.log"
  exit 1
fi
passo "building for the browser" cmake --build build-web
[ -s build-web/jogo.html ] || { echo "no build-web/jogo.html; files: $(ls build-web)"; exit 1; }
passo "listing the browser build's tests" ctest --test-dir build-web -N
if ! grep -q "Total Tests: 0" "$out/passo.log"; then
  echo "the browser build has tests:"
  cat "$out/passo.log"
  exit 1
fi
echo "one CMakeLists.txt: desktop screen test passed, browser page built"
