#!/usr/bin/env bash
# Makes the Debian package from the build with CPack into a scratch folder and checks
# what a Debian system asks of it: its fields (version, architecture, the libraries it
# depends on, the fonts it recommends, section, description), every file owned by root
# with the usual modes, the program stripped, the manual page and changelog compressed
# without a time stamp, a machine-readable copyright file, and no error from lintian.
# Arguments: the build folder and the package's version (VERSION-REVISION).
set -euo pipefail
BUILD="$1"
VERSION="$2"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian fakeroot dpkg-parsechangelog readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh installs it)"
        exit 77
    fi
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 || {
    cat "$WORK/cpack.log" >&2
    fail "cpack failed"
}
arch="$(dpkg --print-architecture)"
deb="$WORK/corvana_${VERSION}_${arch}.deb"
[ -f "$deb" ] || fail "no corvana_${VERSION}_${arch}.deb among: $(ls "$WORK")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvana ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = editors ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
# What dpkg-shlibdeps found the program needs: the C library and Qt's widgets, with versions.
depends="$(field Depends)"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
    awk -F', ' -v lib="$lib" '{ for (i = 1; i <= NF; ++i) { split($i, w, " "); if (w[1] == lib && w[2] == "(>=") found = 1 } }
        END { exit !found }' <<<"$depends" || fail "Depends lacks $lib with its least version: $depends"
done
[ "$(field Recommends)" = "fonts-noto-cjk, fonts-thai-tlwg, fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea" ] ||
    fail "Recommends is '$(field Recommends)'"
description="$(field Description)"
[ "$(head -n1 <<<"$description")" = "small editor for one document at a time" ] ||
    fail "the short description is '$(head -n1 <<<"$description")'"
[ "$(wc -l <<<"$description")" -ge 5 ] || fail "the long description is short: $description"

# Every entry root's, directories and the program 0755, everything else 0644.
dpkg-deb -c "$deb" >"$WORK/contents"
awk '{
    mode = $1; owner = $2; path = $6
    want = (mode ~ /^d/ || path == "./usr/bin/corvana") ? "rwxr-xr-x" : "rw-r--r--"
    if (owner != "root/root" || substr(mode, 2) != want) print
}' "$WORK/contents" >"$WORK/wrong"
[ ! -s "$WORK/wrong" ] || fail "entries with the wrong owner or mode: $(cat "$WORK/wrong")"
for path in usr/bin/corvana usr/share/applications/corvana.desktop usr/share/metainfo/invalid.corvana.Corvana.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/corvana.svg usr/share/icons/hicolor/256x256/apps/corvana.png \
    usr/share/man/man1/corvana.1.gz usr/share/doc/corvana/copyright usr/share/doc/corvana/changelog.Debian.gz; do
    grep -q " \\./$path\$" "$WORK/contents" || fail "the package lacks /$path"
done
# Nothing but the program and its data.
stray="$(awk '$1 !~ /^d/ {print $6}' "$WORK/contents" | grep -Ev '^\./usr/(bin/corvana|share/(applications|metainfo|icons/hicolor|man/man1|doc/corvana)/)' || true)"
[ -z "$stray" ] || fail "the package holds more: $stray"

mkdir "$WORK/root"
dpkg-deb -x "$deb" "$WORK/root"
readelf -S "$WORK/root/usr/bin/corvana" | grep -Eq '\.symtab|\.debug_' && fail "the program is not stripped"
# gzip -n: no file name (flag bit 3) and a zero time stamp in the header.
for gz in usr/share/man/man1/corvana.1.gz usr/share/doc/corvana/changelog.Debian.gz; do
    header="$(od -An -tx1 -j3 -N5 "$WORK/root/$gz" | tr -d ' \n')"
    [ "$header" = 0000000000 ] || fail "/$gz keeps a name or time stamp (header $header)"
done
changelog="$(gzip -dc "$WORK/root/usr/share/doc/corvana/changelog.Debian.gz" | dpkg-parsechangelog -l- -S Version)"
[ "$changelog" = "$VERSION" ] || fail "the changelog's latest entry is $changelog"
copyright="$WORK/root/usr/share/doc/corvana/copyright"
head -n1 "$copyright" | grep -Eq '^Format: https?://.*/copyright-format/1\.0/?$' || fail "the copyright file is not machine-readable: $(head -n1 "$copyright")"
grep -q '^Files: \*$' "$copyright" && grep -q '^Copyright: ' "$copyright" && grep -q '^License: ' "$copyright" ||
    fail "the copyright file has no Files paragraph"

# lintian: no error. The warnings and notes it gives are shown.
lintian --fail-on error --display-info "$deb" | tee "$WORK/lintian" || fail "lintian reports errors"
echo "package: $(basename "$deb"), $(grep -c . "$WORK/lintian" || true) lintian remarks"
