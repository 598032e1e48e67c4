#!/usr/bin/env bash
# Makes the portable bundle: one folder with the program, lottery-verify, the workbooks'
# reader lottery-sheet-reader (the program's child process), the Qt
# libraries and plugins they load, every other shared library a desktop may lack,
# the CJK fonts, a start script and the empty application folder; packed as
# <out>/lottery-<version>-linux-x86_64.tar.gz with <out>/SHA256SUMS beside it.
#
#   scripts/bundle.sh [--prebuilt] [build folder] [out folder]
#
# The build folder (default build-release) is built in release mode first unless
# --prebuilt says it is already built. The staged folder stays in <out>/stage/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

prebuilt=0
if [ "${1:-}" = "--prebuilt" ]; then
  prebuilt=1
  shift
fi
build="$(realpath -m "${1:-$root/build-release}")"
out="$(realpath -m "${2:-$build/dist}")"

if [ "$prebuilt" -eq 0 ]; then
  "$root/scripts/install-deps.sh"
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" --target lottery lottery-verify lottery-sheet-reader makepictures
  else
    BUILD_TYPE=Release "$root/scripts/build.sh" "$build" -DLOTTERY_BUILD_TESTS=OFF -DLOTTERY_BUILD_BENCH=OFF
  fi
fi
for tool in patchelf ldd strip fc-match sha256sum; do
  command -v "$tool" >/dev/null || { echo "bundle.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "bundle.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name="lottery-$version"
stage="$out/stage/$name"
archive="$out/$name-linux-x86_64.tar.gz"
qt_plugins="$(qtpaths6 --query QT_INSTALL_PLUGINS)"
qt_translations="$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)"

rm -rf "$stage"
mkdir -p "$stage/lib" "$stage/plugins" "$stage/translations" "$stage/fonts" "$stage/licenses"

# The programs, without their debugging symbols.
for program in lottery lottery-verify lottery-sheet-reader; do
  install -m 755 "$build/bin/$program" "$stage/$program"
  strip --strip-all "$stage/$program"
done

# The Qt plugins the program loads: the X11 platform (and offscreen, for machines
# without a display), its GL integrations, input methods, the SQLite driver,
# printing through CUPS and the picture formats.
plugins=(
  platforms/libqxcb.so platforms/libqoffscreen.so
  xcbglintegrations/libqxcb-glx-integration.so xcbglintegrations/libqxcb-egl-integration.so
  platforminputcontexts/libcomposeplatforminputcontextplugin.so
  platforminputcontexts/libibusplatforminputcontextplugin.so
  sqldrivers/libqsqlite.so
  printsupport/libcupsprintersupport.so
  imageformats/libqjpeg.so imageformats/libqgif.so imageformats/libqico.so
)
for plugin in "${plugins[@]}"; do
  install -D -m 644 "$qt_plugins/$plugin" "$stage/plugins/$plugin"
done
install -m 644 "$qt_translations/qtbase_zh_CN.qm" "$stage/translations/"

# Every library that ldd names and the machine does not keep (packaging/system-libraries.txt).
mapfile -t system_libraries < <(grep -v -e '^#' -e '^$' "$root/packaging/system-libraries.txt")
is_system_library() {
  local pattern
  for pattern in "${system_libraries[@]}"; do
    # shellcheck disable=SC2053
    [[ "$1" == $pattern ]] && return 0
  done
  return 1
}
elves=("$stage/lottery" "$stage/lottery-verify" "$stage/lottery-sheet-reader")
for plugin in "${plugins[@]}"; do elves+=("$stage/plugins/$plugin"); done
declare -A bundled=()
for elf in "${elves[@]}"; do
  if ldd "$elf" | grep -q 'not found'; then
    echo "bundle.sh: $elf needs a library this machine lacks:" >&2
    ldd "$elf" | grep 'not found' >&2
    exit 1
  fi
  while read -r soname path; do
    is_system_library "$soname" && continue
    [ -n "${bundled[$soname]:-}" ] && continue
    bundled[$soname]="$path"
    install -m 644 "$(readlink -f "$path")" "$stage/lib/$soname"
  done < <(ldd "$elf" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
done

# Libraries are found through the bundle's relative paths. DT_RPATH, unlike
# DT_RUNPATH, is searched before LD_LIBRARY_PATH and also for the libraries'
# own dependencies, so no other Qt on the machine can step in.
patchelf --force-rpath --set-rpath '$ORIGIN/lib' "$stage/lottery" "$stage/lottery-verify" "$stage/lottery-sheet-reader"
for library in "$stage"/lib/*; do
  patchelf --force-rpath --set-rpath '$ORIGIN' "$library"
done
for plugin in "${plugins[@]}"; do
  patchelf --force-rpath --set-rpath '$ORIGIN/../../lib' "$stage/plugins/$plugin"
done

# The fonts the program names: Noto Sans (with Sans Mono) and Noto Serif CJK SC, regular and bold.
for pattern in "Noto Sans CJK SC" "Noto Sans CJK SC:bold" "Noto Sans Mono CJK SC" "Noto Sans Mono CJK SC:bold" \
               "Noto Serif CJK SC" "Noto Serif CJK SC:bold"; do
  family="${pattern%%:*}"
  found="$(fc-match -f '%{family}|%{file}' "$pattern")"
  case ",${found%%|*}," in
    *",$family,"*) ;;
    *) echo "bundle.sh: font $pattern is not on this machine (fonts-noto-cjk)" >&2; exit 1 ;;
  esac
  install -m 644 "${found#*|}" "$stage/fonts/"
done
install -m 644 "$root/packaging/bundle/fonts.conf" "$stage/fonts/fonts.conf"
install -m 644 "$root/packaging/bundle/qt.conf" "$stage/qt.conf"
install -m 755 "$root/packaging/bundle/lottery.sh" "$stage/lottery.sh"

# The licences of everything the bundle carries from Debian's packages.
for file in "${bundled[@]}" "$qt_plugins/platforms/libqxcb.so" "$(fc-match -f '%{file}' 'Noto Sans CJK SC')"; do
  package="$(dpkg -S "$(readlink -f "$file")" 2>/dev/null | head -1 | cut -d: -f1)" || true
  [ -n "$package" ] && [ -f "/usr/share/doc/$package/copyright" ] &&
    install -m 644 "/usr/share/doc/$package/copyright" "$stage/licenses/$package"
done

# The program's hashes, before the application folder's own files join them:
# the executables first, then every other file of the program.
(
  cd "$stage"
  {
    sha256sum lottery lottery-verify lottery-sheet-reader
    find lib plugins fonts translations licenses qt.conf lottery.sh -type f -print0 | LC_ALL=C sort -z |
      xargs -0 sha256sum
  } >SHA256SUMS
)
chmod 644 "$stage/SHA256SUMS"

# The application folder as the build lays it out: settings, pictures, samples, empty data folders.
cmake -DAPP_DIR="$stage" -DASSETS_DIR="$root/assets" -P "$root/tools/LayOutAppFolder.cmake"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/tools/makepictures" "$stage/LOOG" >/dev/null
find "$stage" -type d -exec chmod 755 {} +
find "$stage/LOOG" "$stage/assets" "$stage/Parameter.ini" -type f -exec chmod 644 {} +

rm -f "$archive"
tar -C "$out/stage" --sort=name --owner=0 --group=0 --numeric-owner -cf - "$name" | gzip -n >"$archive"
(cd "$out" && sha256sum "$(basename "$archive")" >SHA256SUMS)
echo "$archive ($(du -h "$archive" | cut -f1); unpacked $(du -sh "$stage" | cut -f1))"
