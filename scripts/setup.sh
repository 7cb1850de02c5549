#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine; does nothing when
# all of it is there. 32-bit Windows programs, the shipped one among them, run
# under Wine's 32-bit half, which these machines execute through qemu-i386 user
# emulation (scripts/check-emulation.sh says what is missing when it cannot).
set -euo pipefail

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

packages=(
    cmake ninja-build python3
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest
    wine wine64 wine32:i386 xvfb xauth locales fonts-wqy-zenhei fonts-arphic-uming
    imagemagick zip unzip e2fsprogs binutils
)
# bookworm's qemu 7.2 ignores MAP_FIXED_NOREPLACE and Wine cannot start under it;
# the backports' qemu can.
emulator=qemu-user-static
emulator_suite=bookworm-backports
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

# The i386 architecture, for wine32.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture"
    $sudo dpkg --add-architecture i386
    apt_updated=0
fi

# The backports suite, from the same archive the machine's own source names.
backports=/etc/apt/sources.list.d/project-backports.sources
if [[ ! -f $backports ]]; then
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [[ -n $uri ]] || { echo "setup: no Debian archive named in /etc/apt/sources.list.d/debian.sources" >&2; exit 1; }
    echo "setup: adding the $emulator_suite suite"
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$uri" "$emulator_suite" | $sudo tee "$backports" >/dev/null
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

emulator_version=$(dpkg-query -W -f='${Version}' "$emulator" 2>/dev/null || true)
emulator_new=0
if ! installed "$emulator" || dpkg --compare-versions "${emulator_version#*:}" lt "$emulator_least_version"; then
    apt_update
    apt_install -t "$emulator_suite" "$emulator"
    emulator_new=1
fi

# The kernel hands 32-bit x86 programs to qemu: Debian registers no handler for
# them on amd64 hosts, so register one. With flag F the kernel keeps the
# interpreter it opened at registration: register again after qemu changed.
binfmt=/proc/sys/fs/binfmt_misc
mountpoint -q "$binfmt" || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
entry="$binfmt/project-i386"
if ((emulator_new)) && [[ -e $entry ]]; then
    echo -1 | $sudo tee "$entry" >/dev/null
fi
if [[ ! -e $entry ]]; then
    echo "setup: registering qemu-i386 for 32-bit programs"
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":project-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $sudo tee "$binfmt/register" >/dev/null
fi

# The tests run with the Simplified Chinese locale, so the ANSI code page is 936.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    echo "setup: generating the zh_CN.UTF-8 locale"
    $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
