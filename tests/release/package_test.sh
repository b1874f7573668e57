#!/bin/sh
# Packs the release from this build's HeliCrew.asi into a folder of its own, at a fixed source
# time, and checks the package.
#   usage: package_test.sh WORK_DIR VERSION SOURCE_DIR DLL
set -eu
work=$1 version=$2 source=$3 dll=$4
# An odd second: zip times count in steps of two.
epoch=1700000001
SOURCE_DATE_EPOCH=$epoch sh "$source/release/pack.sh" "$work" "$version" "$source" "$dll"
exec /usr/bin/python3 -B "$source/tests/release/check_package.py" "$work" "$version" "$source" "$dll" "$epoch"
