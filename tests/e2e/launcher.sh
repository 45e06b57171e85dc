#!/usr/bin/env bash
# The installed launcher (packaging/linux/torva-launcher.sh) with a stand-in game that reports
# its folder, arguments and TORVA_RECORD: which game folder it picks, the assets link, how it
# passes a level name on (a missing one reported against both folders), and a relative
# recording file made absolute.
source "$(dirname "$0")/lib.sh"
prefix=$E2E_TMP/prefix
mkdir -p "$prefix/bin" "$prefix/libexec/torva" "$prefix/share/torva/assets"
cp "$E2E_ROOT/packaging/linux/torva-launcher.sh" "$prefix/bin/torva"
printf '#!/bin/sh\necho "dir=$(pwd -P)"\nfor a in "$@"; do echo "arg=$a"; done\n[ -z "${TORVA_RECORD-}" ] || echo "record=$TORVA_RECORD"\n' >"$prefix/libexec/torva/torva"
chmod +x "$prefix/bin/torva" "$prefix/libexec/torva/torva"
campaign=$prefix/share/torva/assets
home=$E2E_TMP/home
work=$E2E_TMP/work
mkdir -p "$home" "$work/mine"
touch "$work/mine/a b.dat" "$campaign/level2.dat" "$campaign/Level3.DAT"
# The launcher found through a link, as a package manager's alternatives would place it.
ln -s "$prefix/bin/torva" "$E2E_TMP/torva-link"

# launch EXPECTED_LINES ENV... -- ARGS...: runs the launcher in $work, compares its report.
launch() {
  local want=$1 envs=() out
  shift
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  out=$(cd "$work" && env -i PATH=/usr/bin:/bin "${envs[@]}" "$E2E_TMP/torva-link" "$@" 2>&1) || out="$out
exit=$?"
  [ "$out" = "$want" ] || fail "launcher ${envs[*]} $*: got
$out
wanted
$want"
}
default=$home/.local/share/torva
launch "dir=$default" HOME="$home" --
[ "$(readlink "$default/assets")" = "$campaign" ] || fail "no assets link to the campaign"
launch "dir=$E2E_TMP/xdg/torva" HOME="$home" XDG_DATA_HOME="$E2E_TMP/xdg" --
launch "dir=$default" HOME="$home" XDG_DATA_HOME=relative/data --
launch "dir=$default
arg=$work/mine/a b.dat" HOME="$home" -- "mine/a b.dat"
launch "dir=$default
arg=level2.dat" HOME="$home" -- level2.dat
launch "dir=$default
arg=assets\\level3.dat" HOME="$home" -- 'assets\level3.dat'
launch "dir=$default
arg=LEVEL2.dat" HOME="$home" -- LEVEL2.dat
launch "dir=$default
arg=/no/such/level.dat" HOME="$home" -- /no/such/level.dat
launch "torva: mine/castle.dat: no such level in this folder ($work) nor in the game's assets ($default/assets)
dir=$default
arg=$work/mine/castle.dat" HOME="$home" -- mine/castle.dat
launch "torva: castle.dat: no such level in this folder ($work) nor in the game's assets ($default/assets)
dir=$default
arg=$work/castle.dat" HOME="$home" -- castle.dat
launch "dir=$default
record=$work/demo.keys" HOME="$home" TORVA_RECORD=demo.keys --
launch "dir=$default
record=/tmp/demo.keys" HOME="$home" TORVA_RECORD=/tmp/demo.keys --
launch "dir=$work
arg=--preview:ed1" HOME="$home" -- --preview:ed1
note "game folder, XDG_DATA_HOME (relative ignored), level names (a missing one named in both folders), TORVA_RECORD, --preview passed as given"

# A link left by another installation is moved; an assets folder of the player's is kept.
ln -sfn /old/prefix/share/torva/assets "$default/assets"
launch "dir=$default" HOME="$home" --
[ "$(readlink "$default/assets")" = "$campaign" ] || fail "a stale assets link was not moved"
rm "$default/assets"
mkdir "$default/assets"
launch "dir=$default" HOME="$home" --
[ -d "$default/assets" ] && [ ! -L "$default/assets" ] || fail "the player's own assets folder was replaced"
note "a stale link is moved, the player's own assets folder kept"

launch "torva: neither XDG_DATA_HOME nor HOME is set: there is no place for the game folder
exit=1" --
echo "launcher: 3 passed, 0 failed"
