#!/usr/bin/env bash
# `make install` and `make deb` install no package: they check what the build needs and name
# what is missing. Here dpkg-query, apt-get, sudo and dpkg are stand-ins: the machine lacks two
# packages, and nothing may be installed or the architecture list changed.
source "$(dirname "$0")/lib.sh"
stubs=$E2E_TMP/stubs
mkdir "$stubs"
calls=$E2E_TMP/calls
: >"$calls"
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
# -W -f='${Status}' PACKAGE: everything is installed but python3 and dpkg-dev.
for p; do :; done
case $p in python3|dpkg-dev) exit 1 ;; esac
printf 'install ok installed'
EOF
for tool in apt-get sudo dpkg; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$calls" >"$stubs/$tool"
done
chmod +x "$stubs"/*

check() {   # check MODE: runs install-deps MODE with the stand-ins; prints its stderr, returns its code
  PATH=$stubs:$PATH bash "$E2E_ROOT/scripts/install-deps" "$1" 2>&1 >/dev/null
}
out=$(check --check-install) && fail "--check-install passed with python3 missing"
grep -q "make install: this machine lacks the packages python3\." <<<"$out" || fail "--check-install said: $out"
grep -q "sudo apt-get install python3" <<<"$out" || fail "--check-install does not say how to install: $out"
out=$(check --check-deb) && fail "--check-deb passed with dpkg-dev missing"
grep -q "make deb: this machine lacks the packages python3 dpkg-dev\." <<<"$out" || fail "--check-deb said: $out"
[ ! -s "$calls" ] || fail "a check ran: $(cat "$calls")"
note "the checks name what is missing and install nothing: $(head -1 <<<"$out")"

# The targets run the check, never the installation (make -n prints what they would run).
for target in install deb; do
  plan=$(make -n -C "$E2E_ROOT" "$target" 2>/dev/null)
  grep -q "install-deps --check-$target" <<<"$plan" || fail "make $target does not check the packages"
  grep -E "install-deps( |$)(--run)?$|install-deps$" <<<"$plan" && fail "make $target runs install-deps"
done
note "make install and make deb check the packages instead of installing them"
echo "deps_check: 2 passed, 0 failed"
