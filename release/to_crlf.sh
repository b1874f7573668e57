#!/bin/sh
# Writes IN to OUT with the CR LF line ends of a Windows text file, which every Windows editor
# shows as lines: every line ends in CR LF, the last one too, and a line that already ends in
# CR LF keeps a single CR.
#   usage: to_crlf.sh IN OUT     (IN "-": the standard input)
set -eu
awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' "$1" >"$2"
