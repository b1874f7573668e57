#!/bin/sh
# Builds the release twice, from two copies of the source in folders of different names and
# lengths, both at once, and compares the bytes: HeliCrew.asi, the zip and SHA256SUMS must be
# the same in both, and HeliCrew.asi the same as this build's, made earlier in a third folder.
# Only the release target is built, from a configuration without the tests.
#   usage: reproducible_test.sh VERSION SOURCE_DIR DLL
set -eu
version=$1 source=$2 dll=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/helicrew-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
copies="$work/a $work/copy-in-a-longer-folder-name"

# The copies have no history: they get the source's time the way a rebuilder does.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1700000000)
fi
export SOURCE_DATE_EPOCH

pids=
for copy in $copies; do
    mkdir -p "$copy"
    tar -C "$source" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf -
    (cd "$copy" && cmake --preset windows -DBUILD_TESTING=OFF && cmake --build --preset windows --target helicrew_release) \
        >"$copy.log" 2>&1 &
    pids="$pids $!"
done
built=yes
for pid in $pids; do wait "$pid" || built=no; done
if [ $built = no ]; then
    for copy in $copies; do
        echo "== $copy.log" && cat "$copy.log"
    done
    echo "FAIL: the release did not build in both copies"
    exit 1
fi

status=0
Compare() { # what first second
    if cmp -s "$2" "$3"; then
        echo "ok  : $1"
    else
        echo "FAIL: $1: $2 ($(wc -c <"$2") bytes) and $3 ($(wc -c <"$3") bytes) differ in" \
            "$(cmp -l "$2" "$3" 2>/dev/null | wc -l) bytes; the first (offset, octal bytes):"
        cmp -l "$2" "$3" 2>/dev/null | head -5
        status=1
    fi
}
a=$work/a/build/windows/release/dist
b=$work/copy-in-a-longer-folder-name/build/windows/release/dist
Compare "HeliCrew.asi from both copies" "$a/HeliCrew.asi" "$b/HeliCrew.asi"
Compare "HeliCrew.asi from a copy and from this build" "$a/HeliCrew.asi" "$dll"
Compare "HeliCrew-$version.zip from both copies" "$a/HeliCrew-$version.zip" "$b/HeliCrew-$version.zip"
Compare "SHA256SUMS from both copies" "$a/SHA256SUMS" "$b/SHA256SUMS"
# A path that both copies share would not make them differ: look for the folders themselves.
for built in "$a/HeliCrew.asi" "$b/HeliCrew.asi" "$dll"; do
    for name in "$source" "$(basename "$work")"; do
        if grep -q -a -F "$name" "$built"; then
            echo "FAIL: $built holds the name of a folder it was built in, $name"
            status=1
        fi
    done
done
[ $status -ne 0 ] || { echo "same bytes:" && cat "$a/SHA256SUMS"; }
exit $status
