#!/usr/bin/env bash
# The Debian package (scripts/make-deb): its files are the installed tree under /usr (the game,
# every tool, the whole campaign, desktop entry, icon, manual pages, README, licence) with the
# right modes, and it depends on run-time libraries only. The icon is the one torva-icon draws.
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
    echo /usr/bin/torva
    echo /usr/libexec/torva/torva
    for t in torva-level torva-pack torva-art torva-synth torva-play torva-preview torva-edit; do
      [ -x "$build/$t" ] && echo "/usr/bin/$t" && echo "/usr/share/man/man1/$t.1.gz"
    done
    (cd "$E2E_ROOT/build/game" && find assets -type f) | sed 's|^|/usr/share/torva/|'
    echo /usr/share/applications/torva.desktop
    echo /usr/share/icons/hicolor/256x256/apps/torva.png
    echo /usr/share/man/man6/torva.6.gz
    echo /usr/share/doc/torva/README.md
    echo /usr/share/doc/torva/LICENSE
    echo /usr/share/doc/torva/copyright
  } | LC_ALL=C sort
)
diff -u <(echo "$expected") <(echo "$files") >&2 || fail "the package's files are not the expected ones"
while read -r mode path; do
  case $path in
    */) ;;
    /usr/bin/*|/usr/libexec/torva/torva) [ "$mode" = "-rwxr-xr-x" ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = "-rw-r--r--" ] || fail "$path has mode $mode" ;;
  esac
done <"$E2E_TMP/contents"
dpkg-deb -x "$deb" "$E2E_TMP/x"
cmp -s "$E2E_TMP/x/usr/share/torva/assets/map.dat" "$E2E_ASSETS/map.dat" || fail "the packaged map.dat is not the campaign's"
head -1 "$E2E_TMP/x/usr/bin/torva" | grep -q '^#!/bin/sh' || fail "/usr/bin/torva is not the launcher"
grep -qx 'Exec=torva' "$E2E_TMP/x/usr/share/applications/torva.desktop" || fail "the desktop entry does not start torva"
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
    libc6|libgcc-s1|libstdc++6|libsdl2-2.0-0|zlib1g|libstb0) ;;
    *) fail "Depends names $d, which is not a run-time library of the game: $depends" ;;
  esac
done
note "Depends: $depends"

# ---- icon -----------------------------------------------------------------------------------
"$build/torva-icon" "$E2E_TMP/icon" || fail "torva-icon failed"
cmp -s "$E2E_TMP/icon/torva.png" "$E2E_TMP/x/usr/share/icons/hicolor/256x256/apps/torva.png" ||
  fail "the packaged icon is not the one torva-icon draws (run: build/linux/torva-icon assets-src/icon)"
cmp -s "$E2E_TMP/icon/torva.ico" "$E2E_ROOT/assets-src/icon/torva.ico" ||
  fail "assets-src/icon/torva.ico is not the one torva-icon draws (run: build/linux/torva-icon assets-src/icon)"
note "the icon is torva-icon's"
echo "package_deb: 3 passed, 0 failed"
