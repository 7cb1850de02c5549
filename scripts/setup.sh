#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (12 or later, amd64,
# as root); does nothing when all of it is there. 32-bit Windows programs, the
# shipped one among them, run under Wine's 32-bit half; where the kernel runs no
# 32-bit x86 code, through qemu-i386 user emulation (scripts/check-emulation.sh
# says what is missing when it cannot).
#
# What a first run changes on the system: the i386 architecture for dpkg; the
# packages below; on a release whose qemu is too old, that release's backports
# suite as an apt source; a binfmt_misc entry that hands 32-bit programs to qemu,
# only where the kernel cannot run them itself; the zh_CN.UTF-8 locale.
set -euo pipefail

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

packages=(
    cmake ninja-build python3
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest
    wine wine64 wine32:i386 xvfb xauth locales fonts-wqy-zenhei fonts-arphic-uming
    imagemagick zip unzip libarchive-tools e2fsprogs binutils osslsigncode openssl strace procps
)
# qemu before 8 ignores MAP_FIXED_NOREPLACE, and Wine cannot start under it.
emulator=qemu-user-static
emulator_least_version=8

installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]
}

apt_updated=0
apt_update() {
    ((apt_updated)) && return
    $sudo apt-get update -qq
    apt_updated=1
}

apt_install() {
    echo "setup: installing $*"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# The Debian archive the machine's own apt sources name, in either format.
archive_uri() {
    local uri
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [[ -n $uri ]] || uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
    echo "$uri"
}

# The i386 architecture, for wine32.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture"
    $sudo dpkg --add-architecture i386
    apt_updated=0
fi

missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if ((${#missing[@]})); then
    apt_update
    apt_install "${missing[@]}"
fi

binfmt=/proc/sys/fs/binfmt_misc
mountpoint -q "$binfmt" || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
entry="$binfmt/project-i386"
if [[ ! -e $entry ]] && "$(dirname "$0")/runs-32bit.sh"; then
    echo "setup: the kernel runs 32-bit programs itself; no emulator needed"
else
    # qemu from the machine's own release when it is new enough (Debian 13's is),
    # else from that release's backports (Debian 12's qemu is 7.2).
    emulator_new=0
    candidate() { apt-cache policy "$emulator" | awk '/Candidate:/ { print $2 }'; }
    current=$(dpkg-query -W -f='${Version}' "$emulator" 2>/dev/null || true)
    if ! installed "$emulator" || dpkg --compare-versions "${current#*:}" lt "$emulator_least_version"; then
        apt_update
        suite=()
        if dpkg --compare-versions "$(candidate | sed 's/^[0-9]*://')" lt "$emulator_least_version"; then
            codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
            backports=/etc/apt/sources.list.d/project-backports.sources
            if [[ ! -f $backports ]]; then
                uri=$(archive_uri)
                [[ -n $uri ]] || { echo "setup: no Debian archive named in the machine's apt sources" >&2; exit 1; }
                echo "setup: adding the $codename-backports suite for $emulator $emulator_least_version or later"
                printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                    "$uri" "$codename-backports" | $sudo tee "$backports" >/dev/null
                apt_updated=0
                apt_update
            fi
            suite=(-t "$codename-backports")
        fi
        apt_install "${suite[@]}" "$emulator"
        emulator_new=1
    fi

    # The kernel hands 32-bit x86 programs to qemu: Debian registers no handler
    # for them on amd64 hosts, so register one. With flag F the kernel keeps the
    # interpreter it opened at registration: register again after qemu changed.
    if ((emulator_new)) && [[ -e $entry ]]; then
        echo -1 | $sudo tee "$entry" >/dev/null
    fi
    if [[ ! -e $entry ]]; then
        echo "setup: registering qemu-i386 for 32-bit programs"
        magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
        mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        echo ":project-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $sudo tee "$binfmt/register" >/dev/null
    fi
fi

# The tests run with the Simplified Chinese locale, so the ANSI code page is 936.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    echo "setup: generating the zh_CN.UTF-8 locale"
    $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
