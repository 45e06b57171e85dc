#!/usr/bin/env bash
# The manual pages (scripts/make-man) and the bash completion (scripts/make-completion) of the
# built programs: every subcommand and option a program defines is in its page and completes;
# each page has its synopsis, description and exit status, the pages of the formats' tools
# describe the formats, torva(6) the game folder and the environment; groff has nothing to warn
# about, and every page is dated by the commit.
source "$(dirname "$0")/lib.sh"
build=$E2E_ROOT/build/linux
[ -x "$build/torva-level" ] || fail "build/linux is missing"
python3 "$E2E_ROOT/scripts/make-man" "$build" "$E2E_TMP/man" || fail "make-man failed"
python3 "$E2E_ROOT/scripts/make-completion" "$build" "$E2E_TMP/completions" || fail "make-completion failed"
day=$(date -u -d "@$(git -C "$E2E_ROOT" log -1 --format=%ct)" +%F)
described=(torva-level torva-pack torva-art torva-synth torva-play torva-preview)

# rendered PAGE: the page as man shows it, on 200 columns (no hyphenation breaks a name apart)
rendered() { MANWIDTH=200 man --nh --nj -l "$1" 2>/dev/null | col -b; }

# ---- every page -----------------------------------------------------------------------------
for page in "$E2E_TMP"/man/*.gz; do
  name=$(basename "$page" .gz)
  warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff warns about $name: $warnings"
  zcat "$page" | head -1 | grep -q "^\.TH [^ ]* [16] $day " || fail "$name is not dated $day (the commit)"
  text=$(rendered "$page")
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "$name has no $section section"
  done
done
note "$(ls "$E2E_TMP/man" | wc -l) pages dated $day, each with its synopsis, description and exit status; groff is silent"

# ---- every subcommand and option, in the page and in the completion ----------------------------
complete_words() {   # complete_words PROGRAM WORD...: what bash completes for the last WORD
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); fn=$(complete -p "$1" | sed "s/.*-F \([^ ]*\).*/\1/"); "$fn"; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$E2E_TMP/completions/$1" "$@"
}
for tool in "${described[@]}"; do
  text=$(rendered "$E2E_TMP/man/$tool.1.gz")
  # Fields split at the unit separator: a tab is blank to read, so an empty field would vanish.
  while IFS=$'\x1f' read -r kind path names _; do
    case $kind in
      command)
        [ -z "$path" ] && continue
        grep -q -- "$tool $path" <<<"$text" || fail "$tool($path) is not in its page"
        complete_words "$tool" "$tool" "${path:0:2}" | grep -qx "$path" || fail "$tool ${path:0:2}<Tab> does not complete $path"
        ;;
      option)
        for n in ${names//,/ }; do
          grep -q -- "$n" <<<"$text" || fail "$tool: $n${path:+ of $path} is not in its page"
          complete_words "$tool" "$tool" $path - | grep -qx -- "$n" || fail "$tool ${path:+$path }<Tab> does not offer $n"
        done
        ;;
    esac
  done < <("$build/$tool" --describe-options | tr '\t' '\037')
done
# A value completes as a file name, a subcommand's options are its own.
mkdir "$E2E_TMP/w" && touch "$E2E_TMP/w/castle.toml" "$E2E_TMP/w/castle.dat"
got=$(cd "$E2E_TMP/w" && complete_words torva-level torva-level compile castle.toml -o cas | sort | tr '\n' ' ')
[ "$got" = "castle.dat castle.toml " ] || fail "torva-level compile ... -o cas<Tab> gives '$got'"
complete_words torva-level torva-level render --n | grep -qx -- --no-pack || fail "render --n<Tab> does not offer --no-pack"
complete_words torva-level torva-level info --n | grep -q . && fail "info --n<Tab> offers another subcommand's options"
for o in --pack --assets --engine --geometry-file; do
  complete_words torva-edit torva-edit - | grep -qx -- "$o" || fail "torva-edit <Tab> does not offer $o"
  grep -q -- "$o" <<<"$(rendered "$E2E_TMP/man/torva-edit.1.gz")" || fail "torva-edit(1) does not name $o"
done
note "every subcommand and option of ${described[*]} and torva-edit is in its page and completes"

# ---- what the pages must tell ------------------------------------------------------------------
need() {   # need PAGE TEXT...
  local page=$1 text
  shift
  text=$(rendered "$E2E_TMP/man/$page.gz")
  for want in "$@"; do grep -qF -- "$want" <<<"$text" || fail "$page does not tell '$want'"; done
}
need torva.6 "XDG_DATA_HOME" "TORVA_RECORD" "TORVA_VERBOSE" ".local/share/torva" "assets" "screenshot.bmp" "EXIT STATUS" "CONTROLS"
need torva-level.1 "FILE FORMATS" "Level files (.dat)" "Level sources (.toml)" "WARNINGS" "--strict" "render" "check-portals"
need torva-pack.1 "FILE FORMATS" "TVTX" "--dir" "--base" "--count"
need torva-synth.1 "FILE FORMAT" "[[note]]" "release"
need torva-play.1 "Key scripts" "Traces" "Unfocused" "EXIT STATUS" "TORVA_RECORD"
need torva-preview.1 "--engine" "EXIT STATUS"
note "the formats, the environment, the game folder and the exit codes are told"
echo "manuals: 3 passed, 0 failed"
