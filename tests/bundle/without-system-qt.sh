#!/usr/bin/env bash
# Runs a command in a mount namespace of its own where this machine has no Qt, no
# SQLite, no fonts and none of the libraries a bundle carries: overlays with
# whiteouts make them absent, as on a desktop that never installed them. The
# machine's C runtime, X, GL, fontconfig and CUPS libraries stay
# (packaging/system-libraries.txt). Needs root (namespaces and mounts).
#
#   without-system-qt.sh <bundle's lib folder> <command> [arguments]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <bundle's lib folder> <command> [arguments]" >&2; exit 2; }
lib="$(realpath "$1")"
shift

exec unshare --mount --propagation private bash -s -- "$lib" "$@" <<'INSIDE'
set -euo pipefail
lib="$1"
shift
libs=/usr/lib/x86_64-linux-gnu
hidden="$(mktemp -d)"
mount -t tmpfs hidden "$hidden"
mkdir "$hidden/upper" "$hidden/work"
# A whiteout (character device 0:0) in the upper layer hides the entry of that name.
whiteout() { [ -e "$hidden/upper/$1" ] || mknod "$hidden/upper/$1" c 0 0; }
whiteout qt6
for entry in "$libs"/libQt6* "$libs"/libsqlite3*; do
  [ -e "$entry" ] || [ -L "$entry" ] && whiteout "$(basename "$entry")"
done
for bundled in "$lib"/*.so*; do
  stem="$(basename "$bundled")"
  stem="${stem%%.so*}"
  for entry in "$libs/$stem".so*; do
    [ -e "$entry" ] || [ -L "$entry" ] && whiteout "$(basename "$entry")"
  done
done
mount -t overlay hide-libraries -o "lowerdir=$libs,upperdir=$hidden/upper,workdir=$hidden/work" "$libs"
# Debian merged /lib into /usr/lib; a machine that has not would still hold copies there.
[ "$(readlink -f /lib/x86_64-linux-gnu)" = "$libs" ] || { echo "without-system-qt.sh: /lib is not /usr/lib here" >&2; exit 1; }
# No fonts, no Qt data, no font caches that name them.
for folder in /usr/share/fonts /usr/local/share/fonts /usr/share/qt6 /usr/lib/qt6 /var/cache/fontconfig; do
  [ -d "$folder" ] && mount -t tmpfs hidden "$folder"
done
exec "$@"
INSIDE
