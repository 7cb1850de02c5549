#!/usr/bin/env bash
# Makes the release in dist/: the stripped 32-bit Project1.exe (signed when a
# certificate is given), the forms folder beside it, form-upgrade.zip holding
# both, and SHA256SUMS. The same commit gives the same bytes wherever and
# whenever it is built (unsigned; a signature is the signer's own).
#
#   scripts/dist.sh           the release: refused while forms/ holds no real forms
#   scripts/dist.sh --demo    the stand-in forms, as dist/form-upgrade-DEMO.zip
#   --out FOLDER              another folder than dist/
#
# Signing, when SIGN_PFX names a PKCS#12 file and SIGN_PASSWORD_FILE a file that
# holds its password: a SHA-1 signature (Windows XP and Vista) with a nested
# SHA-256 one (Windows 7 and later); SIGN_TIMESTAMP_URL adds an RFC 3161 time stamp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

demo=0
dist=dist
while (($#)); do
    case $1 in
    --demo) demo=1 ;;
    --out) dist=${2:?}; shift ;;
    *) echo "usage: scripts/dist.sh [--demo] [--out FOLDER]" >&2; exit 2 ;;
    esac
    shift
done

fail() {
    echo "dist: $*" >&2
    exit 1
}

shopt -s nullglob
real_forms=(forms/*.tqf)
shopt -u nullglob
if ((!demo && ${#real_forms[@]} == 0)); then
    fail "forms/ holds no real forms, only the build's stand-ins, and a release of those would overwrite" \
        "the real forms on every computer. Put the real *.tqf files from the host application's maker into" \
        "forms/ (see forms/README.md) and run this again; for a demo package of the stand-ins, run" \
        "scripts/dist.sh --demo."
fi
zip_name=form-upgrade.zip
((demo)) && zip_name=form-upgrade-DEMO.zip
if [[ -n ${SIGN_PFX:-} ]]; then
    [[ -f $SIGN_PFX ]] || fail "SIGN_PFX names no file: $SIGN_PFX"
    [[ -n ${SIGN_PASSWORD_FILE:-} && -f $SIGN_PASSWORD_FILE ]] ||
        fail "SIGN_PASSWORD_FILE must name the file that holds the certificate's password"
fi

scripts/setup.sh
cmake --preset x86 >/dev/null
cmake --build --preset x86 --target shipped forms

rm -rf "$dist"
mkdir -p "$dist"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp build/x86/shipped/Project1.exe "$staging/Project1.exe"
if [[ -n ${SIGN_PFX:-} ]]; then
    timestamp=()
    [[ -n ${SIGN_TIMESTAMP_URL:-} ]] && timestamp=(-ts "$SIGN_TIMESTAMP_URL")
    # The password is read from its file, never put on a command line.
    sign() {
        osslsigncode sign -pkcs12 "$SIGN_PFX" -readpass "$SIGN_PASSWORD_FILE" "${timestamp[@]}" \
            -n "新表格升级" "$@" >"$staging/sign.log" 2>&1
    }
    if ! sign -h sha1 -in "$staging/Project1.exe" -out "$staging/sha1.exe" ||
        ! sign -nest -h sha256 -in "$staging/sha1.exe" -out "$staging/signed.exe"; then
        rm -rf "$dist"
        fail "signing failed: a wrong password, or not a code-signing certificate with its key" \
            "($(grep -v -i pass "$staging/sign.log" | head -3 | tr '\n' ' '))"
    fi
    mv "$staging/signed.exe" "$staging/Project1.exe"
    echo "dist: Project1.exe signed (SHA-1, with a nested SHA-256 signature)"
else
    echo "dist: no certificate given (SIGN_PFX): Project1.exe is not signed"
fi
cp "$staging/Project1.exe" "$dist/Project1.exe"
cp -r "build/x86/北京建安部分改动表格" "$dist/"
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh) python3 scripts/make-zip.py "$dist/$zip_name" 新表格升级 \
    "$dist/Project1.exe" "$dist/北京建安部分改动表格" || { rm -rf "$dist"; fail "the zip could not be made"; }
(cd "$dist" && sha256sum Project1.exe "$zip_name" >SHA256SUMS)
ls -la "$dist"
