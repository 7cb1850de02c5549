#!/usr/bin/env bash
# The release as offices get it, made by scripts/dist.sh in copies of this tree:
# refused from stand-ins; exactly the real forms, whatever their dates, and a
# withdrawn one gone; an --out folder's other files kept; the commit's time in a
# checkout owned by another user; the same bytes from two folders; names that
# Chinese Windows and the archivers unpack; FormSet.txt; signed with a throwaway
# certificate and time-stamped by a throwaway authority on the loopback address
# (Authenticode's kind for SHA-1, RFC 3161 for SHA-256), both signatures
# verified, the password never shown, a wrong one refused; the signed program
# still loads on XP and starts; and Windows' own check under Wine.
#   release-test.sh SOURCE_DIR WINE_BUILD_DIR VERIFY_TRUST_EXE
set -euo pipefail
root=$(cd "$1" && pwd)
wine_build=$2
verify_trust=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=$("$root/scripts/source-date-epoch.sh")
failures=0

pass() { echo "PASS: $*"; }
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # check WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# A copy of the tree as it stands, without its builds.
copy_tree() {
    mkdir -p "$1"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$1"
}
dist() { # dist TREE [ARGS...]: runs its dist command, output in TREE/dist.out
    local tree=$1
    shift
    (cd "$tree" && LC_ALL=$(locale_of "$tree") scripts/dist.sh "$@") >"$tree/dist.out" 2>&1
}
refused() { # refused WHAT PATTERN TREE [ARGS...]: dist fails, and its output matches the pattern
    local what=$1 pattern=$2
    shift 2
    if dist "$@"; then fail "$what"; else check "$what" grep -q -- "$pattern" "$1/dist.out"; fi
}
# The maintainer of one tree works in a Chinese shell, of the other in C's: the
# release must not tell them apart.
locale_of() { [[ $1 == "$a" ]] && echo zh_CN.UTF-8 || echo C; }

a="$work/a"
b="$work/another folder/b"
copy_tree "$a"
copy_tree "$b"

# The time stamped into the release, inside a checkout: the commit's, even in a
# checkout owned by another user, and never the fixed stamp of a tree outside
# any checkout; a checkout git cannot read stops the build with git's message.
commit_time=$(git -c safe.directory="$root" -C "$root" log -1 --format=%ct)
git clone -q --no-local "$root" "$work/owned" 2>/dev/null
chown -R nobody "$work/owned"
check "a checkout owned by another user stamps the commit's time" \
    test "$(env -u SOURCE_DATE_EPOCH "$work/owned/scripts/source-date-epoch.sh")" = "$commit_time"
# ... and runs nothing that checkout names: a signed commit, with log.showSignature
# and gpg.program (and core.fsmonitor) set in its own configuration.
git clone -q --no-local "$root" "$work/hostile" 2>/dev/null
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$work/hostile-program-ran" >"$work/hostile-program"
chmod +x "$work/hostile-program"
(
    cd "$work/hostile"
    cp "$root/scripts/source-date-epoch.sh" scripts/
    signed=$(printf 'tree %s\nparent %s\nauthor T <t@example.org> 1700000000 +0800\ncommitter T <t@example.org> 1700000000 +0800\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n\nsigned\n' \
        "$(git rev-parse 'HEAD^{tree}')" "$(git rev-parse HEAD)" | git hash-object -t commit -w --stdin)
    git update-ref "refs/heads/$(git symbolic-ref --short HEAD)" "$signed"
    git config log.showSignature true
    git config gpg.program "$work/hostile-program"
    git config core.fsmonitor "$work/hostile-program"
)
chown -R nobody "$work/hostile"
check "a checkout that names programs in its configuration stamps its signed commit's time" \
    test "$(env -u SOURCE_DATE_EPOCH "$work/hostile/scripts/source-date-epoch.sh")" = 1700000000
check "and runs none of them" test ! -e "$work/hostile-program-ran"
mkdir -p "$work/broken/scripts"
cp "$root/scripts/source-date-epoch.sh" "$work/broken/scripts/"
printf 'gitdir: %s\n' "$work/no such repository" >"$work/broken/.git"
if env -u SOURCE_DATE_EPOCH "$work/broken/scripts/source-date-epoch.sh" >"$work/broken.out" 2>&1; then
    fail "a checkout git cannot read stops the build ($(cat "$work/broken.out"))"
else
    check "a checkout that cannot be read stops the build, saying why" grep -q "not a git repository" "$work/broken.out"
fi

# A hostile checkout: HEAD naming a file outside the repository, a ref that is a
# link out of it, packed-refs a FIFO. The time is refused, no file's content is
# printed, and nothing waits for ever.
hostile_head() { # hostile_head WHAT: the script fails at once, its output holds no secret
    if timeout 30 env -u SOURCE_DATE_EPOCH "$work/heads/scripts/source-date-epoch.sh" >"$work/heads.out" 2>&1; then
        fail "$1 stops the build"
    elif grep -q TOPSECRET "$work/heads.out"; then
        fail "$1 stops the build without printing a file's content ($(cat "$work/heads.out"))"
    else
        pass "$1 stops the build without printing a file's content"
    fi
}
git clone -q --no-local "$root" "$work/heads" 2>/dev/null
cp "$root/scripts/source-date-epoch.sh" "$work/heads/scripts/"
printf 'TOPSECRET\n' >"$work/secret.txt"
echo 'ref: ../../secret.txt' >"$work/heads/.git/HEAD"
hostile_head "HEAD naming a file outside the repository"
echo 'ref: refs/heads/planted' >"$work/heads/.git/HEAD"
ln -s "$work/secret.txt" "$work/heads/.git/refs/heads/planted"
hostile_head "a ref that links out of the repository"
rm "$work/heads/.git/refs/heads/planted"
rm -f "$work/heads/.git/packed-refs"
mkfifo "$work/heads/.git/packed-refs"
hostile_head "packed-refs that is a FIFO"

# No release from stand-ins.
refused "dist refuses the stand-in forms and says how to add real ones" "forms/ holds no real forms" "$a"
check "no release zip was made from stand-ins" test ! -e "$a/dist/form-upgrade.zip"
check "a demo package is made on request" dist "$a" --demo
check "it cannot be mistaken for the release" test -f "$a/dist/form-upgrade-DEMO.zip" -a ! -e "$a/dist/form-upgrade.zip"

# --out never deletes what dist did not make.
mkdir -p "$work/releases"
printf 'an earlier note\n' >"$work/releases/notes.txt"
refused "dist refuses an --out folder that holds other files, naming them" '"notes.txt"' "$a" --demo --out "$work/releases"
check "and keeps them" test -f "$work/releases/notes.txt"
check "--out to an earlier output of dist is fine" dist "$a" --demo --out "$work/demo-out"
printf 'stale' >"$work/demo-out/北京建安部分改动表格/stale.tqf"
refused "--out refuses a form that its list does not name, naming it" 'stale.tqf' "$a" --demo --out "$work/demo-out"
rm "$work/demo-out/北京建安部分改动表格/stale.tqf"
check "an earlier output is replaced" dist "$a" --demo --out "$work/demo-out"
check "and listed anew" bash -c "cd '$work/demo-out' && sha256sum -c --quiet dist-files.sha256"
# A list planted in an earlier output that names a file outside it: refused, and the file kept.
printf 'precious\n' >"$work/precious.txt"
cp "$work/demo-out/dist-files.sha256" "$work/list.saved"
printf '%s  ../precious.txt\n' "$(sha256sum <"$work/precious.txt" | cut -d' ' -f1)" >>"$work/demo-out/dist-files.sha256"
refused "--out refuses a list that names a file outside the folder, naming it" '"../precious.txt"' "$a" --demo \
    --out "$work/demo-out"
check "and that file is kept" test -f "$work/precious.txt"
cp "$work/list.saved" "$work/demo-out/dist-files.sha256"
# The maker's delivery, a folder named like the forms folder holding only forms, is not an output of dist.
delivery="$work/delivery/北京建安部分改动表格"
mkdir -p "$delivery"
printf 'the maker' >"$delivery/maker.tqf"
refused "--out refuses a folder without the list of what dist made, naming what is there" 'maker.tqf' "$a" --demo \
    --out "$work/delivery"
check "and keeps every file of the maker's" test "$(cat "$delivery/maker.tqf")" = "the maker"

# Real forms, as the maker sends them: unpacked from a zip, so dated before the
# build that made the demo package.
# Their names: Chinese, a space, full-width letters, and .tqf in other letter cases.
forms=("钢筋安装工程检验批.tqf" "模板 安装工程检验批.tqf" "Ａ１全角.tqf" "plain.tqf" "x.TQF" "y.Tqf")
for tree in "$a" "$b"; do
    for form in "${forms[@]}"; do
        printf 'real form %s\n' "$form" >"$tree/forms/$form"
        touch -d '2020-01-02 03:04:05' "$tree/forms/$form"
    done
done
check "a demo package is refused while forms/ holds real forms" bash -c "! (cd '$a' && scripts/dist.sh --demo) >/dev/null 2>&1"

# The same bytes from two folders.
check "dist makes the release in one folder" dist "$a"
check "dist makes the release in another" dist "$b"
check "the two Project1.exe are byte-identical" cmp "$a/dist/Project1.exe" "$b/dist/Project1.exe"
check "the two form-upgrade.zip are byte-identical" cmp "$a/dist/form-upgrade.zip" "$b/dist/form-upgrade.zip"
check "SHA256SUMS checks" bash -c "cd '$a/dist' && sha256sum -c --quiet SHA256SUMS"
grep -q "not signed" "$a/dist.out" && pass "an unsigned release says so" || fail "an unsigned release says so"

# The names, read back.
expected=("新表格升级/Project1.exe" "新表格升级/FormSet.txt")
for form in "${forms[@]}"; do expected+=("新表格升级/北京建安部分改动表格/$form"); done
check "every name is GBK with its UTF-8 Unicode Path field" python3 "$root/tests/release/check-zip.py" \
    "$a/dist/form-upgrade.zip" "${expected[@]}"
unzip -q "$a/dist/form-upgrade.zip" -d "$work/unzipped"
for name in "${expected[@]}"; do
    check "Info-ZIP extracts $name" test -f "$work/unzipped/$name"
done
check "the unzipped program is the release's" cmp "$work/unzipped/新表格升级/Project1.exe" "$a/dist/Project1.exe"
check "the unzipped id is the release's" cmp "$work/unzipped/新表格升级/FormSet.txt" "$a/dist/FormSet.txt"
check "SHA256SUMS covers the id" grep -q "  FormSet.txt\$" "$a/dist/SHA256SUMS"
# On a computer whose code page is not 936 the code-page names mean nothing:
# bsdtar (libarchive 3.4 and later; Windows' own tar.exe is bsdtar, on Windows
# 10 one too old for them) and Info-ZIP read the UTF-8 copies, in a locale that
# is not Chinese.
for unpacker in "bsdtar -xf" "unzip -q -d"; do
    rm -rf "$work/unpacked"
    mkdir -p "$work/unpacked"
    if [[ $unpacker == bsdtar* ]]; then
        (cd "$work/unpacked" && LC_ALL=C.UTF-8 bsdtar -xf "$a/dist/form-upgrade.zip")
    else
        LC_ALL=C.UTF-8 unzip -q "$a/dist/form-upgrade.zip" -d "$work/unpacked"
    fi
    for name in "${expected[@]}"; do
        check "${unpacker%% *} in C.UTF-8 unpacks $name" test -f "$work/unpacked/$name"
    done
done
released_forms() { (cd "$work/unzipped/新表格升级/北京建安部分改动表格" && LC_ALL=C ls -1A); }
check "the release holds exactly the real forms, any case of .tqf, none of the stand-ins" \
    test "$(released_forms)" = "$(printf '%s\n' "${forms[@]}" | LC_ALL=C sort)"
for form in "${forms[@]}"; do
    check "the released $form is the maker's, byte for byte" cmp "$work/unzipped/新表格升级/北京建安部分改动表格/$form" "$a/forms/$form"
done
check "FormSet.txt is the forms' id, as sha256sum gives it with the names in byte order" \
    test "$(cat "$a/dist/FormSet.txt")" = "$(cd "$a/forms" && printf '%s\0' "${forms[@]}" | LC_ALL=C sort -z |
        xargs -0 sha256sum -- | sha256sum | cut -d' ' -f1)"
check "FormSet.txt is the same from the other folder, made in another locale" cmp "$a/dist/FormSet.txt" "$b/dist/FormSet.txt"

# The id the program itself records for these forms, installed by the released
# program into a host registered in the test prefix.
host="$work/host"
mkdir -p "$host/System"
wine() { "$root/scripts/wine-run.sh" "$wine_build" "$@"; }
installation_key='HKLM\SOFTWARE\QuendravTech\Tarvenzo\3.0'
wine reg add "$installation_key" /v AppPath /t REG_SZ /d "Z:$(printf '%s' "$host" | tr '/' '\\')" /f /reg:32 >/dev/null 2>&1
status=0
wine "Z:$(printf '%s' "$work/unzipped/新表格升级/Project1.exe" | tr '/' '\\')" /S >/dev/null 2>&1 || status=$?
check "the released program installs the forms (exit $status)" test "$status" -eq 0
recorded=$(wine reg query "$installation_key\\FormUpgrade" /v FormSet /reg:32 2>/dev/null | tr -d '\r' |
    awk '$1 == "FormSet" { print $3 }')
wine reg delete 'HKLM\SOFTWARE\QuendravTech' /f /reg:32 >/dev/null 2>&1 || true
check "the program recorded an id ($recorded)" test -n "$recorded"
check "FormSet.txt is the id the program records" test "$(cat "$a/dist/FormSet.txt")" = "$recorded"
guide_command=$(grep -m1 '^cd 北京建安部分改动表格 && ' "$root/docs/administrators.md")
for shell_locale in zh_CN.UTF-8 C; do
    printed=$(cd "$work/unzipped/新表格升级" && LC_ALL=$shell_locale bash -c "$guide_command" | cut -d' ' -f1)
    check "the administrators' guide's command in a $shell_locale shell prints the id the program records ($printed)" \
        test "$printed" = "$recorded"
done
cp "$a/dist/Project1.exe" "$work/unsigned.exe"

# A form the maker withdrew is gone from the next release.
rm "$b/forms/plain.tqf"
check "dist makes the release without the withdrawn form" dist "$b"
rm -rf "$work/unzipped-b"
unzip -q "$b/dist/form-upgrade.zip" -d "$work/unzipped-b"
check "the withdrawn form is not in the release" test ! -e "$work/unzipped-b/新表格升级/北京建安部分改动表格/plain.tqf"
check "the others are" test "$(ls "$work/unzipped-b/新表格升级/北京建安部分改动表格" | wc -l)" -eq $((${#forms[@]} - 1))
check "FormSet.txt follows the forms" bash -c "! cmp -s '$a/dist/FormSet.txt' '$b/dist/FormSet.txt'"

# Two names that differ only in letter case stop dist, naming both: Windows cannot hold both.
printf 'twin' >"$b/forms/X.tqf"
refused "forms whose names differ only in case stop dist, naming one" '"X.tqf"' "$b"
check "and the other" grep -q '"x.TQF"' "$b/dist.out"
rm "$b/forms/X.tqf"

# A name Windows cannot hold as a file of the forms folder (a path, a device, an
# option, a wildcard) stops the build, naming it.
for name in 'x\..\..\..\evil.tqf' '-rf.tqf' 'a"b.tqf' 'a:b*?.tqf' 'CON.tqf'; do
    printf 'x' >"$b/forms/$name"
    refused "the form name $name stops dist" "The form name" "$b"
    check "and dist names it" grep -qF -- "$name" "$b/dist.out"
    rm -- "$b/forms/$name"
done
# A path-like name an older build left staged is never cleaned up as a path.
printf 'precious\n' >"$b/victim.tqf"
printf 'stale' >"$b/build/x86/北京建安部分改动表格/x\..\..\..\..\victim.tqf"
refused "a stray staged name stops dist, naming it" 'victim.tqf' "$b"
check "and what it reads as a path outside the build is kept" test -f "$b/victim.tqf"
rm -f -- "$b/build/x86/北京建安部分改动表格/x\..\..\..\..\victim.tqf" "$b/victim.tqf"

# A name that GBK cannot hold stops dist, naming it.
printf 'x' >"$b/forms/한글.tqf"
refused "a name GBK cannot hold stops dist, naming it" "한글.tqf" "$b"
rm "$b/forms/한글.tqf"

# Signing with a throwaway authority and code-signing certificate.
pki="$work/pki"
mkdir -p "$pki"
password="throwaway-$RANDOM-$RANDOM-secret"
printf '%s' "$password" >"$pki/password"
printf 'not %s' "$password" >"$pki/wrong"
(
    cd "$pki"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "/CN=Throwaway Test CA" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Throwaway Test Signer"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 30 -extfile signer.ext
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.pfx -passout "file:password"
    openssl x509 -in ca.pem -outform DER -out ca.der
    # A time-stamp authority of the same throwaway kind, served on the loopback address.
    openssl req -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.csr -subj "/CN=Throwaway Test TSA"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa.ext
    openssl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out tsa.pem -days 30 -extfile tsa.ext
    echo 01 >tsaserial
    printf '[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = %s\ndefault_policy = 1.2.3.4.1\n' "$pki/tsaserial" >tsa.cnf
    printf 'digests = sha1, sha256\nsigner_digest = sha256\naccuracy = secs:1\ness_cert_id_alg = sha256\n' >>tsa.cnf
) >"$work/pki.log" 2>&1
python3 "$root/tests/release/timestamp-server.py" "$pki" "$work/tsa.port" "$work/tsa.requests" >"$work/tsa.log" 2>&1 &
tsa_server=$!
trap 'kill $tsa_server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s $work/tsa.port ]] && break; sleep 0.1; done
timestamp_url="http://127.0.0.1:$(cat "$work/tsa.port")"

signed_dist() { # signed_dist PASSWORD_FILE
    (cd "$a" && SIGN_PFX="$pki/signer.pfx" SIGN_PASSWORD_FILE="$1" SIGN_TIMESTAMP_URL="$timestamp_url" \
        scripts/dist.sh) >"$a/dist.out" 2>&1
}
check "dist signs with the certificate" signed_dist "$pki/password"
check "the SHA-1 signature asked for Authenticode's time stamp, the SHA-256 one for RFC 3161's ($(paste -sd ';' "$work/tsa.requests"))" \
    test "$(cut -d' ' -f1-3 "$work/tsa.requests" | paste -sd ';')" = \
    "Authenticode application/octet-stream 200;RFC3161 application/timestamp-query 200"
if grep -qF "$password" "$a/dist.out"; then fail "the password appears in the output"; else pass "the password appears nowhere in the output"; fi
osslsigncode verify -CAfile "$pki/ca.pem" -TSA-CAfile "$pki/ca.pem" -in "$a/dist/Project1.exe" >"$work/verify.out" 2>&1 &&
    pass "osslsigncode verifies the signatures with the authority" || fail "osslsigncode verifies the signatures ($(tail -3 "$work/verify.out"))"
digests=$(grep "^Message digest algorithm  :" "$work/verify.out" | awk -F: '{ gsub(/ /, "", $2); print $2 }' | paste -sd ' ')
check "one SHA-1 signature with a nested SHA-256 one (saw: $digests)" test "$digests" = "SHA1 SHA256"
check "both signatures carry a verified time stamp" \
    test "$(grep -c "Timestamp Server Signature verification: ok" "$work/verify.out")" -eq 2
check "SHA256SUMS describes the signed files" bash -c "cd '$a/dist' && sha256sum -c --quiet SHA256SUMS"
rm -rf "$work/unzipped"
unzip -q "$a/dist/form-upgrade.zip" -d "$work/unzipped"
check "the zip holds the signed program" cmp "$work/unzipped/新表格升级/Project1.exe" "$a/dist/Project1.exe"
check "the signed program loads on Windows XP" "$root/tests/xp/check-imports.sh" i686-w64-mingw32-objdump \
    "$a/dist/Project1.exe" "$root/tests/xp/xp-sp3-functions.txt"
windows_exe="Z:$(printf '%s' "$a/dist/Project1.exe" | tr '/' '\\')"
status=0
"$root/scripts/wine-run.sh" "$wine_build" "$windows_exe" /CHECK >/dev/null 2>&1 || status=$?
check "the signed program starts (its check says: not installed, exit 1; saw $status)" test "$status" -eq 1

# Windows' own verification, once the throwaway authority is a trusted root.
windows_ca="Z:$(printf '%s' "$pki/ca.der" | tr '/' '\\')"
trust=$("$root/scripts/wine-run.sh" "$wine_build" "$verify_trust" "$windows_ca" "$windows_exe" 2>&1 | tr -d '\r') &&
    pass "WinVerifyTrust under Wine accepts the signed program ($trust)" ||
    fail "WinVerifyTrust under Wine accepts the signed program ($trust)"

windows_unsigned="Z:$(printf '%s' "$work/unsigned.exe" | tr '/' '\\')"
if trust=$("$root/scripts/wine-run.sh" "$wine_build" "$verify_trust" "$windows_ca" "$windows_unsigned" 2>&1 | tr -d '\r'); then
    fail "WinVerifyTrust under Wine refuses the unsigned program ($trust)"
else
    pass "WinVerifyTrust under Wine refuses the unsigned program ($trust)"
fi

# A wrong password fails, and leaves nothing that claims to be the release.
if signed_dist "$pki/wrong"; then fail "a wrong password fails dist"; else pass "a wrong password fails dist"; fi
check "it says why" grep -q "signing failed" "$a/dist.out"
check "and leaves no program in dist/" test ! -e "$a/dist/Project1.exe"
if grep -qF "$password" "$a/dist.out"; then fail "no password in the output of a failed signing"; else pass "no password in the output of a failed signing"; fi

echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed"
((failures == 0))
