#!/bin/sh
# Builds the Debian packages from this build folder and checks what a person installing them
# gets: the files each carries, dependencies computed from the binaries (the tool without the
# web engine), a valid desktop entry and software-centre description, and no lintian errors.
# Usage: check_packages.sh BUILD_DIR. Exit 77 (skipped) where the Debian tools are missing.
set -u
build=$1

for tool in dpkg-deb dpkg-shlibdeps cpack lintian appstreamcli desktop-file-validate; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed; the packaging test needs the Debian tools (make deps)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

if ! (cd "$build" && cpack -G DEB -B "$work/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$work" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    fail "cpack could not build the packages"
    exit 1
fi
viewer=$(ls "$work"/zavizedu_*.deb 2>/dev/null)
tool=$(ls "$work"/zavizedu-cli_*.deb 2>/dev/null)
[ -n "$viewer" ] || fail "no zavizedu package"
[ -n "$tool" ] || fail "no zavizedu-cli package"
[ "$failures" -eq 0 ] || exit 1

# Each package carries what it must.
expect_files() {
    deb=$1
    shift
    # Five columns (mode, owner, size, date, time) come before the path, which may hold blanks.
    dpkg-deb -c "$deb" | sed -E 's#^([^ ]+ +){5}\.##' >"$work/list"
    for file in "$@"; do
        grep -qxF "$file" "$work/list" || fail "$(basename "$deb") lacks $file"
    done
}
expect_files "$viewer" \
    /usr/bin/zavizedu /usr/bin/zavizedu-help \
    "/usr/share/zavizedu/ORX Zavizedu.chm" \
    /usr/share/applications/com.tabulon.Zavizedu.desktop \
    /usr/share/mime/packages/zavizedu.xml \
    /usr/share/metainfo/com.tabulon.Zavizedu.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/zavizedu.svg \
    /usr/share/icons/hicolor/48x48/apps/zavizedu.png \
    /usr/share/icons/hicolor/256x256/apps/zavizedu.png \
    /usr/share/man/man1/zavizedu.1.gz /usr/share/man/man1/zavizedu-help.1.gz \
    /usr/share/doc/zavizedu/copyright /usr/share/doc/zavizedu/changelog.Debian.gz
expect_files "$tool" \
    /usr/bin/zavizedu-cli /usr/share/man/man1/zavizedu-cli.1.gz \
    /usr/share/bash-completion/completions/zavizedu-cli \
    /usr/share/doc/zavizedu-cli/copyright /usr/share/doc/zavizedu-cli/changelog.Debian.gz
dpkg-deb -c "$tool" | grep -q 'usr/bin/zavizedu$' && fail "zavizedu-cli carries the viewer"
dpkg-deb -c "$viewer" | grep -q 'mime/mime.cache\|/icon-theme.cache' &&
    fail "zavizedu carries a generated cache that the system's triggers own"

# Dependencies come from the binaries; the tool needs no web engine and no widgets.
viewer_depends=$(dpkg-deb -f "$viewer" Depends)
tool_depends=$(dpkg-deb -f "$tool" Depends)
echo "zavizedu Depends: $viewer_depends"
echo "zavizedu-cli Depends: $tool_depends"
echo "$viewer_depends" | grep -q 'libqt6webenginecore6' || fail "zavizedu does not depend on the web engine"
echo "$viewer_depends" | grep -q 'libxslt1.1' || fail "zavizedu does not depend on libxslt"
echo "$tool_depends" | grep -q 'libxml2' || fail "zavizedu-cli does not depend on libxml2"
echo "$tool_depends" | grep -q 'webengine\|libqt6widgets' && fail "zavizedu-cli depends on the viewer's libraries"
[ "$(dpkg-deb -f "$viewer" Section)" = misc ] || fail "zavizedu's section is not misc"
[ "$(dpkg-deb -f "$tool" Section)" = utils ] || fail "zavizedu-cli's section is not utils"
[ -n "$(dpkg-deb -f "$viewer" Maintainer)" ] || fail "no Maintainer field"

# The desktop entry and the software centre's description validate.
dpkg-deb -x "$viewer" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/com.tabulon.Zavizedu.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.tabulon.Zavizedu.metainfo.xml" ||
    fail "appstreamcli validate"
grep -q 'value="TBE " offset="0"' "$work/root/usr/share/mime/packages/zavizedu.xml" ||
    fail "catalogs are not recognised by their first bytes"
zcat "$work/root/usr/share/man/man1/zavizedu.1.gz" | grep -q '^\.TH' || fail "zavizedu(1) is not roff"

# No lintian errors (warnings are printed for whoever reads the log).
for deb in "$viewer" "$tool"; do
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian errors in $(basename "$deb")"
done

[ "$failures" -eq 0 ] || exit 1
echo "packages checked: $(basename "$viewer") $(basename "$tool")"
