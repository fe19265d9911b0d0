#!/usr/bin/env bash
# The clean root's half of tests/release/check, run there as root with
# the packages and the references in /dados:
#   raiz.sh VERSION
# Installs the packages with apt; plays the game as a player would and
# builds the template as an author would, for the desktop, the browser and
# Windows, with its players' files. One "FAIL clean root: ..." line
# per failure; status 0 when all pass.
set -uo pipefail
versao=$1
falhas=0
falha() { echo "FAIL clean root: $1"; falhas=$((falhas + 1)); }
passa() { echo "ok   clean root: $1"; }
mostra() { sed 's/^/       /' "$@" | tail -30; }
apt=(apt-get -o DPkg::Lock::Timeout=600 -o APT::Sandbox::User=root -q -y)

# The desktop packages from their files, everything else from Debian.
if ! "${apt[@]}" update >/tmp/apt.log 2>&1 ||
   ! "${apt[@]}" install /dados/skyrazer_"$versao"_amd64.deb /dados/libgui-dev_"$versao"_amd64.deb \
       >>/tmp/apt.log 2>&1; then
  falha "apt install of both packages failed:"; mostra /tmp/apt.log
  exit 1
fi
passa "apt installed skyrazer and libgui-dev $versao, $(grep -c '^Setting up' /tmp/apt.log) packages set up"
for p in skyrazer libgui-dev; do
  v=$(dpkg-query -W -f='${Version}' "$p")
  [ "$v" = "$versao" ] || falha "$p is version '$v', not $versao"
done

# A player: a user of this system, with the PATH of a login shell.
useradd -m jogador
# setpriv and env run the command in their own process, so a background
# "(vira_jogador ...) &" is the command's own process; jogador waits for it.
vira_jogador() { exec setpriv --reuid=jogador --regid=jogador --init-groups env -i HOME=/home/jogador \
           LC_ALL=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games "$@"; }
jogador() { (vira_jogador "$@"); }

# The game from the shell, offscreen: it runs until stopped and prints
# nothing, with the launcher's start-up settings where the environment has
# none, and with the environment's where it has them.
#   offscreen "LP_NUM_THREADS XCOMPOSECACHE" expected, [NAME=value...] given
offscreen() {
  local esperado=$1 pid amb exe antes=$falhas v
  shift
  (vira_jogador SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$@" skyrazer >/tmp/jogo.out 2>&1) &
  pid=$!
  for _ in $(seq 100); do
    [ "$(readlink /proc/$pid/exe 2>/dev/null)" = /usr/lib/games/skyrazer/skyrazer ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  sleep 2
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid
    falha "skyrazer ${*:-with no settings} ended with status $? within 2 s; it printed:"; mostra /tmp/jogo.out
    return
  fi
  amb=$(tr '\0' '\n' </proc/$pid/environ)
  exe=$(readlink /proc/$pid/exe)
  [ "$exe" = /usr/lib/games/skyrazer/skyrazer ] || falha "the process started as skyrazer is $exe"
  for v in $esperado; do
    grep -qx "$v" <<<"$amb" ||
      falha "skyrazer ${*:-with no settings} runs without $v: $(grep -E 'LP_NUM|COMPOSE' <<<"$amb" | tr '\n' ' ')"
  done
  [ ! -s /tmp/jogo.out ] || { falha "the game printed:"; mostra /tmp/jogo.out; }
  [ $falhas -gt $antes ] || passa "skyrazer ${*:-with no settings} runs offscreen with $esperado"
  kill $pid
  wait $pid 2>/dev/null
}
offscreen "LP_NUM_THREADS=0 XCOMPOSECACHE=/home/jogador/.cache/skyrazer/compose"
offscreen "LP_NUM_THREADS=3 XCOMPOSECACHE=/tmp" LP_NUM_THREADS=3 XCOMPOSECACHE=/tmp
offscreen "LP_NUM_THREADS=0 XCOMPOSECACHE=/tmp/xdg/skyrazer/compose" XDG_CACHE_HOME=/tmp/xdg

# The game started as the menu starts it (its desktop entry's command),
# played on Xvfb by the installed gui-captura and compared frame for frame
# with the screen test's references.
menu=$(sed -n 's/^Exec=//p' /usr/share/applications/*skyrazer*.desktop)
if [ -z "$menu" ]; then
  falha "no desktop entry of the game in /usr/share/applications"
elif jogador gui-captura --saida /tmp/tela --roteiro /dados/skyrazer.roteiro --esperado /dados/skyrazer \
     -- $menu >/tmp/tela.log 2>&1; then
  passa "gui-captura: the game started as the menu does ($menu) shows the references' frames ($(ls /dados/skyrazer | tr '\n' ' '))"
else
  falha "gui-captura on the installed game:"; mostra /tmp/tela.log
fi

# An author: the installed template, built with no prefix both ways.
if ! "${apt[@]}" install --no-install-recommends g++ cmake make >>/tmp/apt.log 2>&1; then
  falha "apt could not install g++, cmake and make:"; mostra /tmp/apt.log
  exit 1
fi
jogador cp -r /usr/share/gui/template /home/jogador/jogo
cd /home/jogador/jogo
for modo in cmake make; do
  if [ $modo = cmake ]; then
    jogador sh -c 'cmake -S . -B build && cmake --build build' >/tmp/$modo.log 2>&1; st=$?
    prog=build/jogo
  else
    jogador make >/tmp/$modo.log 2>&1; st=$?
    prog=./jogo
  fi
  if [ $st -ne 0 ] || [ ! -x $prog ]; then
    falha "the template did not build with $modo:"; mostra /tmp/$modo.log
  elif jogador gui-captura --saida /tmp/modelo-$modo --roteiro /dados/modelo.roteiro --esperado /dados/modelo \
         -- $prog >/tmp/modelo-$modo.log 2>&1; then
    passa "the template built with $modo (no prefix) plays like the references"
  else
    falha "the template built with $modo did not play like the references:"; mostra /tmp/modelo-$modo.log
  fi
done

# ---- An author's game for the three platforms from the installed packages
# alone: the template with data files (its dados/toque.wav and a level in a
# folder of dados/), built with the installed toolchain files, and each
# build's players' file (the "pacote" target), left in /dados/saida for the
# other half of the check.
cmake_gui=$(dirname /usr/lib/*/cmake/gui/guiConfig.cmake)
jogador cp -r /usr/share/gui/template /home/jogador/autor
jogador mkdir -p /home/jogador/autor/dados/fases
jogador sh -c 'printf "1 2 3\n" >/home/jogador/autor/dados/fases/um.txt'
cd /home/jogador/autor
# Without the cross packages, each toolchain file names the one to install.
for par in web:libgui-emscripten-dev windows:libgui-mingw-w64-dev; do
  plat=${par%%:*} pacote=${par#*:}
  jogador cmake -S . -B /tmp/sem-$plat -DCMAKE_TOOLCHAIN_FILE=$cmake_gui/$plat.cmake >/tmp/sem-$plat.log 2>&1
  linhas=$(grep -c "apt-get install $pacote\$" /tmp/sem-$plat.log)
  if [ "$linhas" = 1 ] && ! grep -q 'scripts/' /tmp/sem-$plat.log; then
    passa "$plat.cmake without $pacote: \"$(grep "apt-get install" /tmp/sem-$plat.log | sed 's/^ *//')\""
  else
    falha "$plat.cmake without $pacote did not name it in one line:"; mostra /tmp/sem-$plat.log
  fi
done
if ! "${apt[@]}" install /dados/libgui-emscripten-dev_"$versao"_all.deb \
       /dados/libgui-mingw-w64-dev_"$versao"_all.deb >>/tmp/apt.log 2>&1; then
  falha "apt install of the cross packages failed:"; mostra /tmp/apt.log
  exit 1
fi
passa "apt installed libgui-emscripten-dev and libgui-mingw-w64-dev $versao"
mkdir -p /dados/saida
for plat in desktop web windows; do
  b=build-$plat opcao=
  [ $plat = desktop ] || opcao=-DCMAKE_TOOLCHAIN_FILE=$cmake_gui/$plat.cmake
  if jogador sh -c "cmake -S . -B $b $opcao && cmake --build $b && cmake --build $b --target pacote" \
       >/tmp/autor-$plat.log 2>&1; then
    arq=$(cd $b && ls jogo-1.0.0-*.zip jogo-1.0.0-*.tar.gz 2>/dev/null)
    if [ -n "$arq" ]; then
      cp "$b/$arq" /dados/saida/
      passa "the template with data files built for $plat with the installed kit; pacote wrote $arq"
    else
      falha "pacote of the $plat build wrote no players' file: $(ls $b)"
    fi
  else
    falha "the template did not build for $plat with the installed kit:"; mostra /tmp/autor-$plat.log
  fi
done
# The desktop build: the data beside the program, found from its folder
# wherever it runs from (the tick played to SDL's disk audio driver).
for f in toque.wav fases/um.txt; do
  cmp -s dados/$f build-desktop/$f || falha "build-desktop/$f is not dados/$f"
done
if jogador gui-captura --saida /tmp/autor-tela --dir / --audio disco --roteiro /dados/modelo.roteiro \
     -- /home/jogador/autor/build-desktop/jogo >/tmp/autor-tela.log 2>&1 &&
   ! grep -q 'Failed to load' /tmp/autor-tela/saida.txt &&
   [ "$(tail -c +45 /tmp/autor-tela/audio.wav | tr -d '\0' | wc -c)" -gt 0 ]; then
  passa "the desktop build, run from /, played toque.wav from beside it"
else
  falha "the desktop build run from / did not play toque.wav:"; mostra /tmp/autor-tela.log /tmp/autor-tela/saida.txt
fi
exit $((falhas > 0))
