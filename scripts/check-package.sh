#!/usr/bin/env bash
# Checks what an installed lhdesk brings: validates the applications-menu entry and the AppStream
# metainfo, builds the Debian package of a build folder and checks its file list and dependencies,
# and has lintian check it as Debian would (no error, no warning) when lintian is installed.
# Usage: scripts/check-package.sh BUILD_DIR     (run by the tests; exit 77 when nothing could be checked)
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
status=0
checked=0
skip() { echo "SKIPPED: $*"; }
fail() { echo "FAILED: $*"; status=1; }

if command -v desktop-file-validate >/dev/null; then
  checked=1
  desktop-file-validate "$src/dist/org.lhdesk.lhdesk.desktop" || fail "desktop-file-validate"
else
  skip "desktop-file-validate is not installed (Debian: desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  checked=1
  appstreamcli validate --pedantic "$src/dist/org.lhdesk.lhdesk.metainfo.xml" || fail "appstreamcli validate"
else
  skip "appstreamcli is not installed (Debian: appstream)"
fi

if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  checked=1
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
  if (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
    deb="$(ls "$out"/*.deb)"
    list="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
    for f in ./usr/bin/lhdesk ./usr/libexec/lhdesk/lhdesk-phone ./usr/share/man/man1/lhdesk.1.gz \
             ./usr/share/doc/lhdesk/copyright ./usr/share/doc/lhdesk/changelog.gz \
             ./usr/share/applications/org.lhdesk.lhdesk.desktop \
             ./usr/share/metainfo/org.lhdesk.lhdesk.metainfo.xml \
             ./usr/share/icons/hicolor/scalable/apps/lhdesk.svg \
             ./usr/share/icons/hicolor/48x48/apps/lhdesk.png \
             ./usr/share/icons/hicolor/256x256/apps/lhdesk.png; do
      grep -qx "$f" <<<"$list" || fail "the package lacks $f"
    done
    # The simulator is a tool, not a command of the desk's.
    grep -qx './usr/bin/lhdesk-phone' <<<"$list" && fail "lhdesk-phone is in /usr/bin"
    if grep -qE '/test_|artgen|manpage|\.a$|/include/' <<<"$list"; then
      fail "the package holds test or build files: $(grep -E '/test_|artgen|\.a$|/include/' <<<"$list" | head -3)"
    fi
    depends="$(dpkg-deb -f "$deb" Depends)"
    grep -q 'libqt6widgets6' <<<"$depends" || fail "the Qt dependency was not computed: $depends"
    grep -q 'libqt6sql6-sqlite' <<<"$depends" || fail "the SQLite driver is not a dependency: $depends"
    echo "package $(basename "$deb"): $(wc -l <<<"$list") entries; Depends: $depends"
    if command -v lintian >/dev/null; then
      # Errors and warnings fail; lintian's informational and pedantic notes are shown, not held.
      lintian --fail-on error,warning --display-info "$deb" || fail "lintian: $deb"
    else
      skip "lintian is not installed (Debian: lintian)"
    fi
  else
    fail "cpack -G DEB: $(tail -5 "$out/cpack.log")"
  fi
else
  skip "cpack, dpkg-deb or dpkg-shlibdeps is missing (Debian: cmake, dpkg-dev)"
fi

if ((checked == 0)); then exit 77; fi
exit $status
