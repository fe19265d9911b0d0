# Shared by the scripts in this folder; sourced, never run:
#   . "$(dirname "$0")/comum.sh"
#
# uso                  prints the usage block: the comment lines after the
#                      shebang, up to the first line that is not a comment
# ajuda_ou_recusa ARG  for an argument the script does not know: -h and
#                      --help print the usage and exit 0; anything else
#                      prints the usage on stderr and exits 2
# instala_faltando P.. installs the Debian packages P that are missing; as
#                      a user who is not root and has no sudo, names the
#                      exact command to run as root and exits 1
# trabalhos [MAX]      the number of parallel jobs: $GUI_JOBS, or every core
#                      (at most MAX when given)
# es_preset NAME       true when NAME is a configure preset of CMakePresets.json
# pasta_cache NOME     the cache folder NOME (gui-web, gui-windows, gui-release):
#                      $GUI_<NOME>_CACHE when set, else under $XDG_CACHE_HOME
#                      or ~/.cache, as the toolchain files find it
# sysroot_uma_vez CACHE KEY FUNCTION
#                      unless CACHE/sysroot/.ready holds KEY: empties
#                      CACHE/work and CACHE/sysroot, runs FUNCTION (in a
#                      subshell) to build the sysroot and, when it succeeds,
#                      writes KEY into .ready; all of it holding CACHE/.lock,
#                      so one run at a time builds a cache folder's sysroot
#                      and the others wait for it

uso() {
  sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$0"
}

ajuda_ou_recusa() {
  case "${1:-}" in
    -h|--help) uso; exit 0 ;;
    *) echo "$(basename "$0"): unknown argument '${1:-}'" >&2; uso >&2; exit 2 ;;
  esac
}

instala_faltando() {
  local p faltam=() sudo=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
  done
  [ ${#faltam[@]} -gt 0 ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages; as root, run: apt-get install --no-install-recommends ${faltam[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${faltam[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Another install may hold dpkg's lock for a while.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${faltam[@]}" >/dev/null
}

trabalhos() {
  local n=${GUI_JOBS:-$(nproc 2>/dev/null || echo 2)}
  if [ -z "${GUI_JOBS:-}" ] && [ -n "${1:-}" ] && [ "$n" -gt "$1" ]; then n=$1; fi
  echo "$n"
}

es_preset() {
  [ -n "${1:-}" ] && cmake --list-presets=configure 2>/dev/null | grep -q "^  \"$1\" "
}

pasta_cache() {
  local v
  v=GUI_$(echo "${1#gui-}" | tr 'a-z' 'A-Z')_CACHE
  echo "${!v:-${XDG_CACHE_HOME:-$HOME/.cache}/$1}"
}

sysroot_uma_vez() {
  local cache=$1 chave=$2 funcao=$3
  mkdir -p "$cache"
  (
    flock 9
    if [ "$(cat "$cache/sysroot/.ready" 2>/dev/null)" != "$chave" ]; then
      rm -rf "${cache:?}/work" "${cache:?}/sysroot"
      "$funcao"
      echo "$chave" >"$cache/sysroot/.ready"
    fi
  ) 9>"$cache/.lock"
}

# fontes_debian DIR PKG[=VERSION]..  downloads and unpacks Debian's source
#                      packages into DIR/PKG (the upstream tarball alone
#                      when the Debian part is gone from the mirror),
#                      through a private deb-src list made from the
#                      machine's own Debian entries; apt's state stays in
#                      DIR/apt
fontes_debian() {
  local dir=$1 f p nome dsc orig srclist=/dev/null
  shift
  mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/apt/parts"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$dir/apt/parts/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    srclist=$dir/apt/src.list
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$srclist"
  fi
  local apt_opts=(-o Dir::Etc::SourceList="$srclist" -o Dir::Etc::SourceParts="$dir/apt/parts"
                  -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache="$dir/apt/cache")
  # apt's download user cannot write into a root's private folder.
  [ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)
  apt-get -qq "${apt_opts[@]}" update
  # A missing .debian.tar makes apt fail after the rest has come.
  (cd "$dir" && apt-get -qq "${apt_opts[@]}" source --download-only "$@" >/dev/null 2>&1 || true)
  for p in "$@"; do
    nome=${p%%=*}
    dsc=$(ls "$dir/$nome"_*.dsc 2>/dev/null | head -1)
    orig=$(ls "$dir/$nome"_*.orig.tar.* 2>/dev/null | head -1)
    [ -n "$orig" ] || { echo "No source of $nome downloaded" >&2; exit 1; }
    rm -rf "${dir:?}/$nome"
    if [ -n "$dsc" ] && ls "$dir/$nome"_*.debian.tar.* >/dev/null 2>&1; then
      dpkg-source -x --no-check "$dsc" "$dir/$nome" >/dev/null
    else
      mkdir -p "$dir/$nome" && tar -xf "$orig" -C "$dir/$nome" --strip-components=1
    fi
  done
}
