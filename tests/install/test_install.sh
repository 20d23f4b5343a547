#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop needs of it: the two
# programs, the desktop entry, icon, metainfo and manual pages, each validator that is
# installed, the manual pages against --help, the data folder the installed program uses and
# the Debian package with dependencies read from the binaries, checked by lintian when it is
# installed.
# Usage: test_install.sh BUILD_DIR
set -uo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR="$root/dest" cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
prefix="$root/dest/usr"
id=org.tessara.Tessara
for f in bin/tessara bin/tessara-ctl; do
    [ -x "$prefix/$f" ] || fail "missing program $f"
done
for f in share/applications/$id.desktop share/icons/hicolor/scalable/apps/tessara.svg \
    share/metainfo/$id.metainfo.xml share/man/man1/tessara.1.gz share/man/man1/tessara-ctl.1.gz \
    share/doc/tessara/copyright share/doc/tessara/changelog.Debian.gz lib/systemd/user/tessara.service; do
    [ -s "$prefix/$f" ] || fail "missing file $f"
done

if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1)
    [ -z "$out" ] || fail "desktop entry: $out"
else
    echo "SKIP: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null 2>&1 \
        || fail "metainfo: $(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" 2>&1)"
else
    echo "SKIP: appstreamcli is not installed"
fi

# Every verb, option and exit code the programs print in --help is in their manual page.
plain() { zcat "$1" | sed -e 's/\\-/-/g' -e 's/\\f[BIR]//g'; }
ctl="$prefix/bin/tessara-ctl"
ctlpage=$(plain "$prefix/share/man/man1/tessara-ctl.1.gz")
for verb in $("$ctl" --help | sed -n 's/^  tessara-ctl \([a-z-]*\).*/\1/p'); do
    grep -q -- "^$verb\b\|^\.BI\? \"\?$verb\b\|^\.B $verb$" <<<"$ctlpage" || fail "tessara-ctl.1 lacks the verb $verb"
done
for option in $("$ctl" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$ctlpage" || fail "tessara-ctl.1 lacks $option"
done
for code in $("$ctl" --help | sed -n 's/^Exit codes: //p' | grep -o '[0-9] [a-z]' | cut -c1); do
    grep -q "^$code$" <<<"$ctlpage" || fail "tessara-ctl.1 lacks the exit code $code"
done
guipage=$(plain "$prefix/share/man/man1/tessara.1.gz")
for option in $(QT_QPA_PLATFORM=offscreen "$prefix/bin/tessara" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$guipage" || fail "tessara.1 lacks $option"
done

# Installed, the programs keep their files in $XDG_CONFIG_HOME/tessara: /usr/bin holds no
# settings file.
mkdir -p "$root/config/tessara"
printf '[Ports]\r\nCOM3=/dev/ttyInstalled\r\n' >"$root/config/tessara/MWS_Cfg.ini"
settings=$(XDG_CONFIG_HOME="$root/config" "$ctl" settings)
grep -q 'COM3 = "/dev/ttyInstalled"' <<<"$settings" || fail "the installed tessara-ctl does not read \$XDG_CONFIG_HOME/tessara"

if command -v cpack >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
    (cd "$root" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null 2>&1) || fail "cpack"
    deb=$(ls "$root"/*.deb 2>/dev/null | head -n 1)
    if [ -n "$deb" ]; then
        depends=$(dpkg-deb -f "$deb" Depends)
        for lib in libqt6widgets6 libqt6core6 libc6 libmosquitto1; do
            grep -q "$lib (>=" <<<"$depends" || fail "the package's Depends lack $lib: $depends"
        done
        recommends=$(dpkg-deb -f "$deb" Recommends)
        grep -qw fonts-noto-cjk <<<"$recommends" || fail "the package does not recommend a CJK font: $recommends"
        if command -v lintian >/dev/null; then
            # Errors and warnings only: the informational tags are for the Debian archive's builds.
            found=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep '^[EW]: ')
            [ -z "$found" ] || fail "lintian: $found"
        else
            echo "SKIP: lintian is not installed"
        fi
        contents=$(dpkg-deb -c "$deb")
        for f in usr/bin/tessara usr/bin/tessara-ctl usr/share/applications/$id.desktop usr/lib/systemd/user/tessara.service; do
            grep -q " \./$f$" <<<"$contents" || fail "the package lacks $f"
        done
    else
        fail "cpack made no .deb"
    fi
else
    echo "SKIP: cpack or dpkg-shlibdeps is not installed"
fi

[ "$failures" -eq 0 ] && echo "install checks passed"
exit $((failures > 0))
