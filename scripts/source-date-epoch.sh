#!/usr/bin/env bash
# The time a build stamps into what it makes, as seconds since 1970: the
# SOURCE_DATE_EPOCH it is given, else the last commit's time. Only a tree
# outside any git checkout (a source archive) gets the fixed 1767225600,
# 2026-01-01 00:00:00 UTC: inside a checkout, a time that cannot be read stops
# the build with the reason, since any other time would give other bytes for
# the same commit and the published checksums would no longer match a rebuild.
#
# The checkout may belong to another user (a bind-mounted tree) and the build may
# run as root, so nothing of the checkout is run or obeyed: its configuration
# (gpg.program with log.showSignature, core.fsmonitor and the like), its hooks.
# The commit is found by reading HEAD and the refs as files, and its object is
# read by git from a repository of our own whose only link to the checkout is
# its object store.
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
    exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -e "$root/.git" ]; then
    echo 1767225600
    exit 0
fi
stop() {
    echo "source-date-epoch: cannot read the last commit's time in $root: $*." \
        "Mend the checkout, or set SOURCE_DATE_EPOCH to the commit's time." >&2
    exit 1
}

# Only regular files are read (never a link, a FIFO or a device, which could
# point outside the repository or never end), and only their first line; a
# file's content is never printed.
first_line_of() { # first_line_of FILE: its first line, or failure
    [[ -f $1 && ! -L $1 ]] || return 1
    head -c 4096 -- "$1" | head -n 1
}

# The git folder: .git itself, or the one a .git file names (a worktree, a submodule).
gitdir="$root/.git"
if [[ -f $gitdir && ! -L $gitdir ]]; then
    named=$(first_line_of "$gitdir" | sed -n 's/^gitdir: //p')
    case $named in /*) gitdir=$named ;; *) gitdir="$root/$named" ;; esac
fi
[[ -f $gitdir/HEAD && ! -L $gitdir/HEAD ]] || stop "not a git repository: $gitdir"
common=$gitdir
if [[ -e $gitdir/commondir ]]; then
    common=$(cd "$gitdir" && cd "$(first_line_of commondir)" && pwd) || stop "its commondir names no folder"
fi

# A ref's name as git writes it: under refs/, no empty, "." or ".." part.
valid_ref() {
    [[ $1 == refs/* && $1 != *//* && $1 != */ && $1 != *..* && $1 != */.* && $1 != *[[:cntrl:]\\]* ]]
}

# HEAD, followed through symbolic refs to a commit id.
commit=$(first_line_of "$gitdir/HEAD") || stop "HEAD cannot be read"
hops=0
while :; do
    case $commit in
    "ref: "*)
        ref=${commit#ref: }
        hops=$((hops + 1))
        [[ $hops -le 5 ]] || stop "HEAD refers in circles"
        valid_ref "$ref" || stop "HEAD refers to something that is not a ref"
        if [[ -e $gitdir/$ref || -L $gitdir/$ref ]]; then commit=$(first_line_of "$gitdir/$ref") || stop "a ref is not a file"
        elif [[ -e $common/$ref || -L $common/$ref ]]; then commit=$(first_line_of "$common/$ref") || stop "a ref is not a file"
        elif [[ -e $common/packed-refs || -L $common/packed-refs ]]; then
            [[ -f $common/packed-refs && ! -L $common/packed-refs ]] || stop "packed-refs is not a file"
            commit=$(awk -v ref="$ref" '$2 == ref { print $1; exit }' "$common/packed-refs")
        else commit=""
        fi
        ;;
    *) break ;;
    esac
done
printf '%s' "$commit" | grep -Eqx '[0-9a-f]{40}|[0-9a-f]{64}' || stop "HEAD names no commit"

own=$(mktemp -d) || stop "no temporary folder"
trap 'rm -rf "$own"' EXIT
format=sha1
[ ${#commit} -eq 64 ] && format=sha256
if ! GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git init -q --bare --object-format="$format" "$own/repo" ||
    ! object=$(GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_DIR="$own/repo" \
        GIT_OBJECT_DIRECTORY="$common/objects" git cat-file commit "$commit"); then
    stop "git could not read commit $commit (see above)"
fi
epoch=$(printf '%s\n' "$object" | sed -n '/^$/q; s/^committer .* \([0-9][0-9]*\) [-+][0-9]\{4\}$/\1/p')
[ -n "$epoch" ] || stop "commit $commit has no committer time"
echo "$epoch"
