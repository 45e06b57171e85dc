#!/usr/bin/env bash
# The .deb and the Windows zip are reproducible: built twice from the same binaries, the second
# time in another time zone, locale and umask and a while later, they are the same bytes; every
# date in them is the commit's (the files of both, the changelog and the manual pages), and no
# Windows program carries a link time.
source "$(dirname "$0")/lib.sh"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
[ -f "$E2E_ASSETS/map.dat" ] || fail "build/game/assets is missing"
root=$E2E_ROOT
epoch=$(git -C "$root" log -1 --format=%ct)

build_both() {   # build_both OUT_DIR
  bash "$root/scripts/make-deb" "$root/build/linux" "$root/build/game" "$1" >/dev/null &&
    bash "$root/scripts/make-dist-win32" "$root/build/win32" "$root/build/game" "$1" >/dev/null
}
build_both "$E2E_TMP/a" || fail "the first build failed"
sleep 2
(umask 027 && TZ=Pacific/Kiritimati LC_ALL=C build_both "$E2E_TMP/b") || fail "the second build failed"
for f in "$E2E_TMP"/a/*; do
  cmp "$f" "$E2E_TMP/b/$(basename "$f")" >&2 || fail "$(basename "$f") differs between two builds"
done
note "two builds of $(cd "$E2E_TMP/a" && ls | tr '\n' ' ')give the same bytes"

# ---- the dates ------------------------------------------------------------------------------
deb=$(ls "$E2E_TMP"/a/*.deb)
want=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
dates=$(TZ=UTC dpkg-deb -c "$deb" | awk '{print $4, $5}' | sort -u)
[ "$dates" = "$want" ] || fail "the package's files are dated $dates, not by the commit ($want)"
dpkg-deb -x "$deb" "$E2E_TMP/x"
zcat "$E2E_TMP/x/usr/share/doc/torva/changelog.gz" | grep -qF "$(date -u -R -d "@$epoch")" ||
  fail "the changelog is not dated by the commit"
day=$(date -u -d "@$epoch" +%F)
for page in "$E2E_TMP"/x/usr/share/man/man*/*.gz; do
  zcat "$page" | head -1 | grep -q "^\.TH [^ ]* [16] $day " || fail "$(basename "$page") is not dated $day"
done
zipped=$(ls "$E2E_TMP"/a/*.zip)
zdates=$(TZ=UTC unzip -l "$zipped" | awk '$2 ~ /^[0-9][0-9][0-9][0-9]-/ {print $2, $3}' | sort -u)
[ "$zdates" = "$want" ] || fail "the zip's entries are dated $zdates, not by the commit ($want)"
mkdir "$E2E_TMP/z" && (cd "$E2E_TMP/z" && unzip -q "$zipped")
for exe in "$E2E_TMP"/z/*/*.exe; do
  i686-w64-mingw32-objdump -p "$exe" | grep -q '^Time/Date.*1970' || fail "$(basename "$exe") carries a link time"
done
note "every file, the changelog and the manual pages are dated $want (the commit); no .exe carries a link time"
echo "reproducible: 2 passed, 0 failed"
