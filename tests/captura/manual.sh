#!/usr/bin/env bash
# gui-captura's manual page and its --help name the same options, so that
# neither drifts from the other:
#   manual.sh GUI-CAPTURA MANUAL
# Prints each option one has and the other lacks; status 0 when none.
set -euo pipefail
prog=$1 manual=$2
ajuda=$("$prog" --help | sed -n 's/^  \(-[-a-z]*\).*/\1/p' | sort -u)
pagina=$(sed -n 's/^\.B[IR]* \(\\-[-a-z\\]*\).*/\1/p' "$manual" | sed 's/\\-/-/g' | sort -u)
[ -n "$ajuda" ] || { echo "no option found in $prog --help"; exit 1; }
falta=$(comm -23 <(echo "$ajuda") <(echo "$pagina"))
sobra=$(comm -13 <(echo "$ajuda") <(echo "$pagina") | grep -vx -- '--help' || true)
[ -z "$falta" ] || echo "in --help, not in $(basename "$manual"): $(echo $falta)"
[ -z "$sobra" ] || echo "in $(basename "$manual"), not in --help: $(echo $sobra)"
[ -z "$falta$sobra" ] || exit 1
echo "$(basename "$manual") and --help name the same $(echo "$ajuda" | wc -l) options"
