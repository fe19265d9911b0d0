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
# trabalhos            the number of parallel jobs: $GUI_JOBS, or every core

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
  echo "${GUI_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
