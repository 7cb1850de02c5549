#!/usr/bin/env bash
# Makes the release in dist/: the stripped 32-bit Project1.exe (signed when a
# certificate is given), the forms folder beside it, FormSet.txt (the forms'
# id, for deployment tools' detection rules), form-upgrade.zip holding all
# three, and SHA256SUMS of the program, the id and the zip. The same commit gives the same bytes wherever and whenever it is
# built (unsigned; a signature is the signer's own).
#
#   scripts/dist.sh           the release: exactly the real forms in forms/
#   scripts/dist.sh --demo    the stand-in forms, as dist/form-upgrade-DEMO.zip
#   --out FOLDER              another folder than dist/: new, empty, or an earlier
#                             output of this script, as its list dist-files.sha256
#                             says (nothing else in it is deleted, and a list that
#                             names anything but a file of the folder or of its
#                             forms folder is refused)
#
# Signing, when SIGN_PFX names a PKCS#12 file and SIGN_PASSWORD_FILE a file that
# holds its password: a SHA-1 signature (Windows XP and Vista) with a nested
# SHA-256 one (Windows 7 and later). SIGN_TIMESTAMP_URL time-stamps both, each
# as its Windows reads it: Authenticode's own kind for the SHA-1 signature,
# RFC 3161 for the SHA-256 one.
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

forms_folder=北京建安部分改动表格
# What this script wrote into its output folder, each file with its SHA-256:
# the only things a later run may delete there.
manifest=dist-files.sha256

# The forms of a folder, *.tqf in any letter case (as the program lists them), in byte order.
forms_in() { (cd "$1" && shopt -s nullglob nocaseglob && for form in *.tqf; do [[ -f $form ]] && printf '%s\n' "$form"; done | LC_ALL=C sort); }

shopt -s nullglob nocaseglob
real_forms=(forms/*.tqf)
shopt -u nullglob nocaseglob
if ((!demo && ${#real_forms[@]} == 0)); then
    fail "forms/ holds no real forms, only the build's stand-ins, and a release of those would overwrite" \
        "the real forms on every computer. Put the real *.tqf files from the host application's maker into" \
        "forms/ (see forms/README.md) and run this again; for a demo package of the stand-ins, run" \
        "scripts/dist.sh --demo."
fi
if ((demo && ${#real_forms[@]} > 0)); then
    fail "forms/ holds real forms, and a demo package holds only the stand-ins. Make the release" \
        "(scripts/dist.sh), or take the real forms out of forms/ for a demo package."
fi
zip_name=form-upgrade.zip
((demo)) && zip_name=form-upgrade-DEMO.zip
if [[ -n ${SIGN_PFX:-} ]]; then
    [[ -f $SIGN_PFX ]] || fail "SIGN_PFX names no file: $SIGN_PFX"
    [[ -n ${SIGN_PASSWORD_FILE:-} && -f $SIGN_PASSWORD_FILE ]] ||
        fail "SIGN_PASSWORD_FILE must name the file that holds the certificate's password"
fi

# --out never deletes what this script did not make: an existing folder must be
# empty, or hold only what its list says this script wrote, byte for byte.
ours=()
if [[ -e $dist || -L $dist ]]; then
    [[ -d $dist && ! -L $dist ]] || fail "--out $dist is not a folder; name a new or empty folder"
    entries=()
    while IFS= read -r -d '' entry; do entries+=("$entry"); done < <(cd "$dist" && find . -mindepth 1 -printf '%P\0' | LC_ALL=C sort -z)
    if ((${#entries[@]})); then
        [[ -f $dist/$manifest && ! -L $dist/$manifest ]] ||
            fail "--out $dist is not empty and holds no $manifest, the list of what this script wrote there," \
                "so nothing in it is known to be an earlier output and nothing will be deleted:" \
                "$(printf '"%s" ' "${entries[@]}")- name a new or empty folder, or an earlier output of scripts/dist.sh."
        # The list may name only files this script writes: a plain name in the
        # folder itself, or one in its forms folder; never a path out of it.
        plain_name() { [[ -n $1 && $1 != . && $1 != .. && $1 != */* ]]; }
        declare -A matching=()
        while IFS= read -r line; do
            hash=${line:0:64} name=${line:66}
            if ! [[ $hash =~ ^[0-9a-f]{64}$ && ${line:64:2} == "  " ]] ||
                ! { plain_name "$name" || { [[ $name == "$forms_folder"/* ]] && plain_name "${name#"$forms_folder"/}"; }; }; then
                fail "--out $dist: its $manifest names \"$name\", which is not a file this script writes there," \
                    "so nothing in it is deleted - name a new or empty folder."
            fi
            [[ -f $dist/$name && ! -L $dist/$name ]] &&
                [[ $(sha256sum <"$dist/$name" | cut -d' ' -f1) == "$hash" ]] && matching[$name]=1
        done <"$dist/$manifest"
        strangers=()
        for entry in "${entries[@]}"; do
            [[ $entry == "$manifest" || -n ${matching[$entry]:-} ]] && continue
            [[ $entry == "$forms_folder" && -d $dist/$entry && ! -L $dist/$entry ]] && continue
            strangers+=("$entry")
        done
        if ((${#strangers[@]})); then
            fail "--out $dist holds what this script did not make, or what has changed since, which it will" \
                "not delete: $(printf '"%s" ' "${strangers[@]}")- name a new or empty folder, or an earlier output" \
                "of scripts/dist.sh."
        fi
        ours=("${!matching[@]}")
    fi
fi
# Deletes exactly the listed files, then the list, and the forms folder once empty.
clear_outputs() {
    local name
    for name in "${ours[@]}"; do rm -f -- "${dist:?}/$name"; done
    rm -f -- "${dist:?}/$manifest"
    if [[ -d $dist/$forms_folder ]]; then rmdir -- "$dist/$forms_folder" 2>/dev/null || true; fi
    ours=()
}

scripts/setup.sh
epoch=$(scripts/source-date-epoch.sh) || fail "no time to stamp the release with (see above)"
cmake --preset x86 >/dev/null
cmake --build --preset x86 --target shipped forms

# What is about to be packed, not only forms/: exactly the real forms, byte for
# byte, or exactly the stand-ins.
staged="build/x86/$forms_folder"
if ((demo)); then
    stand_ins=$(grep -cvE '^(#|$)' forms/names.txt || true)
    shopt -s nullglob
    staged_forms=("$staged"/*)
    shopt -u nullglob
    ((${#staged_forms[@]} == stand_ins)) ||
        fail "the staged forms are not the ${stand_ins} stand-ins (${#staged_forms[@]} staged in $staged)"
    for form in "${staged_forms[@]}"; do
        [[ $(head -c 17 "$form") == "TQF STAND-IN FORM" ]] || fail "$form is not a stand-in form"
    done
else
    wanted=$(forms_in forms)
    have=$(cd "$staged" && LC_ALL=C ls -1A)
    [[ $wanted == "$have" ]] ||
        fail "the staged forms in $staged are not exactly those of forms/:" \
            "$(diff <(echo "$wanted") <(echo "$have") | grep '^[<>]' | tr '\n' ' ')"
    for form in "${real_forms[@]}"; do
        cmp -s "$form" "$staged/${form#forms/}" || fail "the staged ${form#forms/} differs from $form"
    done
fi

clear_outputs
# Everything is made in a folder of its own first, then copied in with its list.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
made="$staging/made"
mkdir -p "$made"
cp build/x86/shipped/Project1.exe "$staging/Project1.exe"
if [[ -n ${SIGN_PFX:-} ]]; then
    sha1_timestamp=() sha256_timestamp=()
    if [[ -n ${SIGN_TIMESTAMP_URL:-} ]]; then
        # Windows XP reads only Authenticode's own time stamp (-t); the nested
        # SHA-256 signature takes the RFC 3161 kind (-ts) that Windows 7 and later read.
        sha1_timestamp=(-t "$SIGN_TIMESTAMP_URL")
        sha256_timestamp=(-ts "$SIGN_TIMESTAMP_URL")
    fi
    # The password is read from its file, never put on a command line.
    sign() {
        osslsigncode sign -pkcs12 "$SIGN_PFX" -readpass "$SIGN_PASSWORD_FILE" -n "新表格升级" "$@" \
            >>"$staging/sign.log" 2>&1
    }
    if ! sign -h sha1 "${sha1_timestamp[@]}" -in "$staging/Project1.exe" -out "$staging/sha1.exe" ||
        ! sign -nest -h sha256 "${sha256_timestamp[@]}" -in "$staging/sha1.exe" -out "$staging/signed.exe"; then
        fail "signing failed: a wrong password, not a code-signing certificate with its key, or no" \
            "answer from the time-stamp server ($(grep -v -i pass "$staging/sign.log" | head -3 | tr '\n' ' '))"
    fi
    mv "$staging/signed.exe" "$staging/Project1.exe"
    echo "dist: Project1.exe signed (SHA-1, with a nested SHA-256 signature)"
else
    echo "dist: no certificate given (SIGN_PFX): Project1.exe is not signed"
fi
cp "$staging/Project1.exe" "$made/Project1.exe"
cp -r "$staged" "$made/"
# The id a deployment tool's detection rule compares with the installed record:
# the administrators' guide's command, whose inner shell lists the forms (any case of .tqf) in
# byte order whatever the caller's locale, as the program orders them.
(cd "$made/$forms_folder" && LC_ALL=C sh -c 'sha256sum -- *.[Tt][Qq][Ff]' | sha256sum | cut -d' ' -f1) >"$made/FormSet.txt"
SOURCE_DATE_EPOCH=$epoch python3 scripts/make-zip.py "$made/$zip_name" 新表格升级 \
    "$made/Project1.exe" "$made/FormSet.txt" "$made/$forms_folder" || fail "the zip could not be made"
(cd "$made" && sha256sum Project1.exe FormSet.txt "$zip_name" >SHA256SUMS)

mkdir -p "$dist"
cp -r "$made"/. "$dist"/
(cd "$made" && find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum --) >"$dist/$manifest"
echo "dist: form set $(cat "$dist/FormSet.txt") ($(forms_in "$dist/$forms_folder" | wc -l) forms)"
ls -la "$dist"
