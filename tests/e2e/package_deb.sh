#!/usr/bin/env bash
# The Debian package (scripts/make-deb): its files are the installed tree under /usr (the game and
# every tool in /usr/games, the whole campaign, desktop entry, metainfo, icons, manual pages, shell
# completion, README, changelog, copyright) with the right modes, it depends on run-time
# libraries only, lintian finds nothing to say (no error, warning, info or pedantic note), the
# copyright file carries every third-party notice, and the icons are the ones torva-icon draws.
source "$(dirname "$0")/lib.sh"
[ -f "$E2E_ASSETS/map.dat" ] || fail "build/game/assets is missing"
build=$E2E_ROOT/build/linux

deb=$(bash "$E2E_ROOT/scripts/make-deb" "$build" "$E2E_ROOT/build/game" "$E2E_TMP" 2>/dev/null) || fail "make-deb failed"
[ -f "$deb" ] || fail "no package written"
version=$(sed -n 's/^project(torva VERSION \([^ ]*\) .*/\1/p' "$E2E_ROOT/CMakeLists.txt")
[ "$(basename "$deb")" = "torva_${version}_$(dpkg --print-architecture).deb" ] || fail "package named $(basename "$deb")"

# ---- contents -------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{print $1, $6}' | sed 's| \./| /|' >"$E2E_TMP/contents"
files=$(awk '$1 !~ /^d/ {print $2}' "$E2E_TMP/contents" | LC_ALL=C sort)
expected=$(
  {
    echo /usr/games/torva
    echo /usr/share/bash-completion/completions/torva
    echo /usr/libexec/torva/torva
    for t in torva-level torva-pack torva-art torva-synth torva-play torva-preview torva-edit; do
      [ -x "$build/$t" ] && echo "/usr/games/$t" && echo "/usr/share/man/man1/$t.1.gz" &&
        echo "/usr/share/bash-completion/completions/$t"
    done
    (cd "$E2E_ROOT/build/game" && find assets -type f) | sed 's|^|/usr/share/torva/|'
    echo /usr/share/applications/org.torvaengine.torva.desktop
    echo /usr/share/metainfo/org.torvaengine.torva.metainfo.xml
    for size in 48 64 128 256; do echo "/usr/share/icons/hicolor/${size}x$size/apps/org.torvaengine.torva.png"; done
    echo /usr/share/man/man6/torva.6.gz
    echo /usr/share/doc/torva/README.md
    echo /usr/share/doc/torva/changelog.gz
    echo /usr/share/doc/torva/copyright
  } | LC_ALL=C sort
)
diff -u <(echo "$expected") <(echo "$files") >&2 || fail "the package's files are not the expected ones"
while read -r mode path; do
  case $path in
    */) ;;
    /usr/games/*|/usr/libexec/torva/torva) [ "$mode" = "-rwxr-xr-x" ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = "-rw-r--r--" ] || fail "$path has mode $mode" ;;
  esac
done <"$E2E_TMP/contents"
dpkg-deb -x "$deb" "$E2E_TMP/x"
cmp -s "$E2E_TMP/x/usr/share/torva/assets/map.dat" "$E2E_ASSETS/map.dat" || fail "the packaged map.dat is not the campaign's"
head -1 "$E2E_TMP/x/usr/games/torva" | grep -q '^#!/bin/sh' || fail "/usr/games/torva is not the launcher"
grep -qx 'Exec=torva' "$E2E_TMP/x/usr/share/applications/org.torvaengine.torva.desktop" || fail "the desktop entry does not start torva"
note "$(echo "$files" | wc -l) files, as installed, with their modes"

# ---- control --------------------------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = torva ] || fail "Package is not torva"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libsdl2-2\.0-0' || fail "Depends lacks SDL2: $depends"
for d in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//' | tr -d ' '); do
  case $d in
    # zlib checks the PNG input of the tools; libstb0 draws Dear ImGui's fonts in torva-edit.
    # toml++ is compiled into the tools, so its library is never one.
    # fonts-dejavu-core: the editor's panels draw Cyrillic captions with DejaVu Sans.
    libc6|libgcc-s1|libstdc++6|libsdl2-2.0-0|zlib1g|libstb0|fonts-dejavu-core) ;;
    *) fail "Depends names $d, which is not a run-time library of the game: $depends" ;;
  esac
done
note "Depends: $depends"

# ---- lintian, notices -------------------------------------------------------------------------
# Every tag lintian knows, down to the pedantic ones; root is warned about, which is not a tag.
lintian --display-level '>=pedantic' --tag-display-limit 0 "$deb" >"$E2E_TMP/lintian" 2>&1 || true
tags=$(grep -E '^[EWIPX]: ' "$E2E_TMP/lintian" || true)
[ -z "$tags" ] || fail "lintian: $tags"
grep -q 'running with root privileges' "$E2E_TMP/lintian" || [ ! -s "$E2E_TMP/lintian" ] || fail "lintian: $(cat "$E2E_TMP/lintian")"
copyright=$E2E_TMP/x/usr/share/doc/torva/copyright
for piece in CLI11 toml++ "Dear ImGui" stb "DejaVu Sans"; do
  grep -q "^Comment: $piece" "$copyright" || fail "the copyright file has no stanza for $piece"
done
for licence in BSD-3-clause Expat public-domain bitstream-vera; do
  grep -qx "License: $licence" "$copyright" || fail "the copyright file lacks the text of $licence"
done
zcat "$E2E_TMP/x/usr/share/doc/torva/changelog.gz" | head -1 | grep -qx "torva ($version) unstable; urgency=medium" ||
  fail "the changelog does not start with this version"
note "lintian: nothing to say; the copyright file names every piece we ship with its licence"

# ---- icons ----------------------------------------------------------------------------------
"$build/torva-icon" "$E2E_TMP/icon" || fail "torva-icon failed"
for size in 48 64 128 256; do
  cmp -s "$E2E_TMP/icon/torva-$size.png" "$E2E_TMP/x/usr/share/icons/hicolor/${size}x$size/apps/org.torvaengine.torva.png" ||
    fail "the packaged $size-pixel icon is not the one torva-icon draws"
  python3 - "$E2E_TMP/icon/torva-$size.png" "$size" <<'PY' || fail "torva-$size.png is not $size x $size"
import struct, sys
d = open(sys.argv[1], "rb").read()
w, h = struct.unpack(">II", d[16:24])
sys.exit(0 if w == h == int(sys.argv[2]) else 1)
PY
done
cmp -s "$E2E_TMP/icon/torva.png" "$E2E_ROOT/assets-src/icon/torva.png" ||
  fail "assets-src/icon/torva.png is not the one torva-icon draws (run: build/linux/torva-icon assets-src/icon)"
cmp -s "$E2E_TMP/icon/torva.ico" "$E2E_ROOT/assets-src/icon/torva.ico" ||
  fail "assets-src/icon/torva.ico is not the one torva-icon draws (run: build/linux/torva-icon assets-src/icon)"
note "the icons (48, 64, 128, 256) are torva-icon's"
echo "package_deb: 4 passed, 0 failed"
