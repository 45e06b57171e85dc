#!/usr/bin/env bash
# make install into a DESTDIR: the desktop entry and the AppStream metainfo share one id and
# validate, the icons are in the theme's sizes. Then the installed launcher started from another
# folder: it makes the player's game folder, plays the campaign there (also a level named by a
# path from the player's folder), F12 writes into the game folder, a designer working beside the
# read-only campaign is told paths that work, and nothing under the DESTDIR changes; uninstall
# leaves the DESTDIR empty.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ship_lib.bash"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
[ -f "$E2E_ASSETS/map.dat" ] || fail "build/game/assets is missing"

dest=$E2E_TMP/dest
DESTDIR=$dest bash "$E2E_ROOT/scripts/install" install >/dev/null 2>&1 || fail "install into $dest failed"
prefix=$dest/usr/local
for f in bin/torva libexec/torva/torva bin/torva-level bin/torva-pack bin/torva-art bin/torva-synth \
         bin/torva-play bin/torva-preview share/torva/assets/map.dat share/applications/org.torvaengine.torva.desktop \
         share/metainfo/org.torvaengine.torva.metainfo.xml share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/org.torvaengine.torva.png \
         share/man/man6/torva.6.gz share/man/man1/torva-level.1.gz share/bash-completion/completions/torva-level \
         share/doc/torva/README.md share/doc/torva/LICENSE; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
desktop-file-validate "$prefix/share/applications/org.torvaengine.torva.desktop" >&2 || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.torvaengine.torva.metainfo.xml" >"$E2E_TMP/as" 2>&1 ||
  fail "the metainfo does not validate: $(cat "$E2E_TMP/as")"
grep -q '^P:\|^I:\|^W:\|^E:' "$E2E_TMP/as" && fail "appstreamcli has remarks: $(cat "$E2E_TMP/as")"
grep -q '<launchable type="desktop-id">org.torvaengine.torva.desktop</launchable>' \
  "$prefix/share/metainfo/org.torvaengine.torva.metainfo.xml" || fail "the metainfo does not launch the desktop entry"
grep -qx 'Icon=org.torvaengine.torva' "$prefix/share/applications/org.torvaengine.torva.desktop" || fail "the desktop entry's icon is not the id"
date=$(date -u -d "@$(git -C "$E2E_ROOT" log -1 --format=%ct)" +%F)
grep -q "<release version=\"[^\"]*\" date=\"$date\"/>" "$prefix/share/metainfo/org.torvaengine.torva.metainfo.xml" ||
  fail "the metainfo's release is not dated by the commit ($date)"
note "desktop entry and metainfo (one id, org.torvaengine.torva) validate; icons at 48, 64, 128, 256"
cmp -s "$prefix/share/torva/assets/map.dat" "$E2E_ASSETS/map.dat" || fail "the installed map.dat is not the campaign's"
snapshot() { (cd "$dest" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort); }
snapshot >"$E2E_TMP/before"
note "installed $(wc -l <"$prefix/share/torva/installed-files") files"

e2e_display
export SDL_AUDIODRIVER=dummy
home=$E2E_TMP/home
elsewhere=$E2E_TMP/elsewhere
mkdir -p "$home" "$elsewhere/mine"

# First start, default folder: ~/.local/share/torva is made, its assets point at the campaign.
(cd "$elsewhere" && unset XDG_DATA_HOME && HOME=$home ship_play_shot "$home/.local/share/torva" map \
  "$prefix/bin/torva") || exit 1
folder=$home/.local/share/torva
[ "$(readlink "$folder/assets")" = "$prefix/share/torva/assets" ] || fail "the game folder's assets do not point at the campaign"
[ ! -e "$elsewhere/screenshot.bmp" ] || fail "the screenshot went to the current folder"
note "first start: game folder made, campaign played, F12 wrote $folder/screenshot.bmp"

# XDG_DATA_HOME, and a level named by a path from the player's own folder (level2's ceiling).
cp "$E2E_ASSETS/level2.dat" "$elsewhere/mine/my level.dat"
(cd "$elsewhere" && HOME=$home XDG_DATA_HOME=$E2E_TMP/xdg ship_play_shot "$E2E_TMP/xdg/torva" level2 \
  "$prefix/bin/torva" "mine/my level.dat") || exit 1
[ -L "$E2E_TMP/xdg/torva/assets" ] || fail "no assets link in \$XDG_DATA_HOME/torva"
note "XDG_DATA_HOME honoured; a level named by a relative path from the player's folder is played"

# The designer's way as a player (not root): in a folder whose assets is the installed campaign,
# as in the game folder, torva-level new suggests an output that can be written and says why
# assets cannot take it; the suggested commands work; a write into assets names the reason.
chmod o+x "$E2E_TMP"   # the installed tree is there
design=$(mktemp -d /tmp/torva-design.XXXXXX)
chmod 755 "$design"
chown nobody "$design"
ln -s "$prefix/share/torva/assets" "$design/assets"
as_player() { (cd "$design" && setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"); }
out=$(as_player "$prefix/bin/torva-level" new castle.toml 2>&1) || { rm -rf "$design"; fail "new as a player: $out"; }
want="castle.toml: written; assets here takes no new file: permission denied (assets is a link to $prefix/share/torva/assets); compile it beside the source with torva-level compile castle.toml -o castle.dat and play it with torva castle.dat"
[ "$out" = "$want" ] || { rm -rf "$design"; fail "torva-level new said: $out"; }
out=$(as_player "$prefix/bin/torva-level" compile castle.toml -o castle.dat 2>&1) && [ -f "$design/castle.dat" ] ||
  { rm -rf "$design"; fail "the suggested compile failed: $out"; }
out=$(as_player "$prefix/bin/torva-level" compile castle.toml -o assets/castle.dat 2>&1) && { rm -rf "$design"; fail "compile into the campaign succeeded"; }
rm -rf "$design"
[ "$out" = "assets/castle.dat: cannot create a file in assets: permission denied (assets is a link to $prefix/share/torva/assets)" ] ||
  fail "a write into the campaign said: $out"
note "torva-level new suggests a path that works and says why assets takes no file: $want"

snapshot >"$E2E_TMP/after"
diff -u "$E2E_TMP/before" "$E2E_TMP/after" >&2 || fail "something under the DESTDIR changed while playing"

DESTDIR=$dest bash "$E2E_ROOT/scripts/install" uninstall >/dev/null || fail "uninstall failed"
left=$(find "$dest" -mindepth 1 | head -5)
[ -z "$left" ] || fail "uninstall left: $left"
note "uninstall left the DESTDIR empty"
echo "install_linux: 6 passed, 0 failed"
