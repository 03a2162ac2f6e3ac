#!/usr/bin/env bash
# Installs into a scratch DESTDIR and checks what lands there, validates the
# desktop entry, the AppStream metadata, the manual pages and the shell
# completion, builds the Debian package and checks it with dpkg-deb and
# lintian, and uninstalls again.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export DESTDIR=$work/root
cmake --install "$build" --prefix /usr/local >/dev/null
expected="bin/hensai
bin/hensai-cli
share/applications/org.hensai.Hensai.desktop
share/bash-completion/completions/hensai-cli
share/doc/hensai/changelog.gz
share/doc/hensai/copyright
share/icons/hicolor/128x128/apps/org.hensai.Hensai.png
share/icons/hicolor/16x16/apps/org.hensai.Hensai.png
share/icons/hicolor/24x24/apps/org.hensai.Hensai.png
share/icons/hicolor/256x256/apps/org.hensai.Hensai.png
share/icons/hicolor/32x32/apps/org.hensai.Hensai.png
share/icons/hicolor/48x48/apps/org.hensai.Hensai.png
share/icons/hicolor/64x64/apps/org.hensai.Hensai.png
share/icons/hicolor/scalable/apps/org.hensai.Hensai.svg
share/man/man1/hensai-cli.1.gz
share/man/man1/hensai.1.gz
share/metainfo/org.hensai.Hensai.metainfo.xml"
installed=$(cd "$DESTDIR/usr/local" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed"))"
prefix=$DESTDIR/usr/local
[ -x "$prefix/bin/hensai" ] && [ -x "$prefix/bin/hensai-cli" ] || fail "programs not executable"
for size in 16 24 32 48 64 128 256; do
  [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/org.hensai.Hensai.png")" = "${size}x$size" ] ||
    fail "icon of $size is not $size × $size"
done

desktop-file-validate "$prefix/share/applications/org.hensai.Hensai.desktop" || fail "desktop entry"
grep -qx 'Name=ローン計算' "$prefix/share/applications/org.hensai.Hensai.desktop" || fail "desktop entry's name"
appstreamcli validate --no-net "$prefix/share/metainfo/org.hensai.Hensai.metainfo.xml" >"$work/appstream" ||
  fail "AppStream metadata: $(cat "$work/appstream")"
for page in hensai.1 hensai-cli.1; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.gz" >/dev/null 2>"$work/man" ||
    fail "$page does not render"
  [ ! -s "$work/man" ] || fail "$page: $(cat "$work/man")"
done

# The completion offers the options, and the values of the options that take a choice.
complete() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _hensai_cli; echo "${COMPREPLY[*]}"' \
    complete "$prefix/share/bash-completion/completions/hensai-cli" "$@"
}
[ "$(complete hensai-cli --interval '')" = "monthly twice-yearly" ] || fail "completion of --interval"
[ "$(complete hensai-cli --method '')" = "equal level" ] || fail "completion of --method"
[ "$(complete hensai-cli --format '')" = "text csv jsonl" ] || fail "completion of --format"
[ "$(complete hensai-cli --pay)" = "--payments" ] || fail "completion of --payments"

DESTDIR=$DESTDIR "$source_dir/tools/uninstall.sh" "$build" /usr/local >/dev/null
left=$(find "$DESTDIR" -type f)
[ -z "$left" ] || fail "left after uninstalling: $left"
unset DESTDIR

# The Debian package.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack" 2>&1 || fail "cpack: $(cat "$work/cpack")"
deb=$(ls "$work"/package/hensai_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in fonts-ipafont-gothic fonts-ipafont-mincho libqt6widgets6 libc6; do
  [[ $depends == *"$dependency"* ]] || fail "package does not depend on $dependency: $depends"
done
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "package files outside /usr: $outside"
[ "$(dpkg-deb -f "$deb" Package Version)" = "$(printf 'Package: hensai\nVersion: 1.0.0')" ] || fail "package name or version"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
! grep -q '^E:' "$work/lintian" || fail "lintian errors: $(grep '^E:' "$work/lintian")"
! grep -q 'hardening' "$work/lintian" || fail "lintian hardening tags: $(grep hardening "$work/lintian")"
# Both programs hardened as Debian's are. Control flow protection is left
# out of the check: every object of ours carries it, but Debian 12's own C
# start files do not, so no program linked there has it (/usr/bin/ls neither).
# Release builds only: the sanitizers' builds are not hardened.
if grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
  dpkg-deb -x "$deb" "$work/unpacked"
  for program in hensai hensai-cli; do
    hardening-check --nocfprotection "$work/unpacked/usr/bin/$program" >"$work/hardening" ||
      fail "hardening of $program: $(cat "$work/hardening")"
  done
fi

echo "install: files, desktop entry, AppStream, manual pages, completion, package, hardening and uninstall passed"
