#!/bin/sh
# Packs the release into OUT: the files a player copies into the game folder, loose, then
# HeliCrew-VERSION.zip holding them, and SHA256SUMS for the zip and HeliCrew.asi. The text files
# get the CR LF line ends of Windows text, which every Windows editor shows as lines.
#   usage: pack.sh OUT VERSION SOURCE_DIR DLL
# The zip is the same bytes whoever packs it, wherever and whenever: its entries carry the
# time of the source (SOURCE_DATE_EPOCH if set, else the last commit's time), mode 644, no
# owner or extra time fields, in the order of their names.
set -eu
out=$1 version=$2 source=$3 dll=$4

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || {
        echo "pack: $source is not a git checkout: set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    }
fi

zip_name=HeliCrew-$version.zip
rm -rf "$out"
mkdir -p "$out"
crlf="sh $source/release/to_crlf.sh"
cp "$dll" "$out/HeliCrew.asi"
$crlf "$source/release/HeliCrew.ini" "$out/HeliCrew.ini"
$crlf "$source/docs/controls.txt" "$out/HeliCrew-controls.txt"
sed "s/@VERSION@/$version/g" "$source/release/README.txt" | $crlf - "$out/HeliCrew-README.txt"
cat "$source/LICENSE" "$source/release/third-party-notices.txt" | $crlf - "$out/HeliCrew-LICENSE.txt"
chmod 0644 "$out"/*

cd "$out"
zip -q -X "$zip_name" HeliCrew.asi HeliCrew.ini HeliCrew-controls.txt HeliCrew-README.txt HeliCrew-LICENSE.txt
# Zip times are local times: UTC makes them the same everywhere.
TZ=UTC strip-nondeterminism --type zip --timestamp "$SOURCE_DATE_EPOCH" "$zip_name"
sha256sum "$zip_name" HeliCrew.asi >SHA256SUMS
