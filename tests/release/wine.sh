#!/usr/bin/env bash
# The template's Windows zip as a player meets it, on the X display of
# xvfb-run, under Wine in the prefix WINEPREFIX names:
#   wine.sh EXE SAIDA
# EXE is the unpacked game; SAIDA a folder for what it printed and played
# (SDL's disk audio driver). The 640 x 480 window opens with the ball at the
# centre; a click at (100, 100) moves it there, where it plays toque.wav,
# the data file beside the .exe; Escape ends the game. One "ok" or "FAIL"
# line per check; status 0 when all pass.
set -uo pipefail
exe=$1 saida=$2
falhas=0
falha() { echo "FAIL windows zip: $1"; falhas=$((falhas + 1)); }
passa() { echo "ok   windows zip: $1"; }
bola=FFCC33  # the template's ball

cor() {  # x y: the screen's colour there, RRGGBB
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F
}
espera() {  # seconds command...: 0 once the command succeeds
  local fim=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $fim ] || return 1
    sleep 0.2
  done
}

wineboot -i >/dev/null 2>&1
(cd "$(dirname "$exe")" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="Z:$saida/audio.raw" \
   exec wine "$(basename "$exe")" >"$saida/saida.txt" 2>&1) &
pid=$!
janela=
acha() { janela=$(xdotool search --onlyvisible --name '^Meu jogo$' 2>/dev/null | head -1); [ -n "$janela" ]; }
if ! espera 120 acha; then
  falha "no window \"Meu jogo\" within 120 s (game $(kill -0 $pid 2>/dev/null && echo running || echo ended)); it printed: $(head -c 600 "$saida/saida.txt")"
  kill $pid 2>/dev/null; wineserver -k 2>/dev/null
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$janela")"
centro() { [ "$(cor $((X + 320)) $((Y + 240)))" = $bola ]; }
if espera 30 centro; then passa "the window at ($X, $Y) shows the ball at the centre"
else falha "no ball at the window's centre: $(cor $((X + 320)) $((Y + 240)))"; fi
xdotool mousemove --sync $((X + 100)) $((Y + 100)) click 1
la() { [ "$(cor $((X + 100)) $((Y + 100)))" = $bola ] && [ "$(cor $((X + 320)) $((Y + 240)))" != $bola ]; }
if espera 30 la; then passa "a click at (100, 100) moved the ball there"
else falha "the ball did not go to the click: $(cor $((X + 100)) $((Y + 100)))"; fi
sleep 1
xdotool windowfocus --sync "$janela" key Escape 2>/dev/null || xdotool key Escape
if espera 30 bash -c "! kill -0 $pid 2>/dev/null"; then
  wait $pid; st=$?
  [ $st -eq 0 ] && passa "Escape ended the game, status 0" || falha "the game ended with status $st"
else
  falha "the game did not end at Escape"; kill $pid 2>/dev/null
fi
wineserver -k 2>/dev/null
if grep -q 'Failed to load' "$saida/saida.txt"; then
  falha "the game did not find its data file: $(grep 'Failed to load' "$saida/saida.txt" | head -1)"
elif [ ! -s "$saida/audio.raw" ] || [ "$(tr -d '\0' <"$saida/audio.raw" | wc -c)" -eq 0 ]; then
  falha "no sound in SDL's disk audio ($(stat -c %s "$saida/audio.raw" 2>/dev/null || echo no) bytes): toque.wav not played"
else
  passa "toque.wav, beside the .exe in \"$(basename "$(dirname "$(dirname "$exe")")")\", played"
fi
exit $((falhas > 0))
