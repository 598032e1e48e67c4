#!/usr/bin/env bash
# The portable bundle and the Debian package as the operator gets them, on a machine
# without Qt, SQLite and fonts (without-system-qt.sh hides them):
#  - the bundle unpacked into a fresh folder: its files match SHA256SUMS; ldd finds
#    every library inside it or among the machine's own (packaging/system-libraries.txt);
#    lottery.sh shows the main window and its menu under Xvfb, loading libraries, plugins
#    and fonts from the bundle alone; a session through the real screens imports a list,
#    draws, saves and prints a sheet to PDF; lottery-verify verifies the folder;
#  - the package: lintian finds no errors; installed, its first start asks for the
#    application folder and lays it out, a session draws there and lottery-verify
#    verifies it; an upgrade and the removal leave that folder as it was.
#
#   bundle_test.sh <build folder> <bundlesession program>
# Needs root (mount namespaces, dpkg). Exit code 77 when it cannot run here.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
hide="$root/tests/bundle/without-system-qt.sh"

# Run inside the hidden machine: every ELF file under a folder resolves its libraries
# inside the folder or among the machine's own.
if [ "${1:-}" = "--check-libraries" ]; then
  folder="$2"
  mapfile -t system < <(grep -v -e '^#' -e '^$' "$root/packaging/system-libraries.txt")
  status=0
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ] || continue
    while read -r name arrow path _; do
      [ "$name" = "statically" ] && continue
      if [ "$arrow" = "=>" ] && [ "$path" = "not" ]; then
        echo "${file#"$folder"/}: $name not found"
        status=1
        continue
      fi
      case "$path" in "$folder"/*) continue ;; esac
      allowed=0
      for pattern in "${system[@]}"; do
        # shellcheck disable=SC2053
        [[ "$name" == $pattern || "$(basename "$name")" == $pattern ]] && allowed=1 && break
      done
      [ "$allowed" -eq 1 ] || { echo "${file#"$folder"/}: $name from $path, outside the bundle"; status=1; }
    done < <(ldd "$file" | sed 's/(0x[0-9a-f]*)//')
  done < <(find "$folder" -type f -print0)
  exit "$status"
fi

build="$(realpath "$1")"
session="$(realpath "$2")"
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "bundle_test.sh: needs root and mount namespaces; skipped"
  exit 77
fi
for tool in Xvfb xdotool import pdftotext pdffonts lintian dpkg-deb patchelf; do
  command -v "$tool" >/dev/null || { echo "bundle_test.sh: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

work="$(mktemp -d /tmp/bundle-test.XXXXXX)"
started=()
installed=0
xvfb=""
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  [ "$installed" -eq 1 ] && dpkg -r housing-lottery >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "== $*"; }
shots="${BUNDLE_TEST_SHOTS:-$build/bundle-test}"
mkdir -p "$shots"

mapfile -t system_libraries < <(grep -v -e '^#' -e '^$' "$root/packaging/system-libraries.txt")
is_system_library() {
  local pattern
  for pattern in "${system_libraries[@]}"; do
    # shellcheck disable=SC2053
    [[ "$1" == $pattern ]] && return 0
  done
  return 1
}

# A program run in the hidden machine with a plain desktop session's environment.
run_hidden() {
  local lib="$1" home="$2"
  shift 2
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" DISPLAY="${DISPLAY:-}" LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$work/run" "$hide" "$lib" "$@"
}
# The same in the background; every step execs the next, so $pid is the program's own.
start_hidden() {
  (
    # shellcheck disable=SC2093
    exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$2" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
      XDG_RUNTIME_DIR="$work/run" "$hide" "$1" "${@:3}"
  ) &
  pid=$!
  started+=("$pid")
}

# Waits for a visible window of the process; prints its id.
window_of() {
  local pid="$1" id=""
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || fail "the program (pid $pid) ended before its window appeared"
    id="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)" || true
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  fail "no window of pid $pid"
}

# Waits until the screen shows more than so many colours (a picture, or a dialog's
# antialiased text on a black screen) and saves it.
screenshot() {
  local file="$1" colours="${2:-1000}"
  for _ in $(seq 100); do
    import -window root "$file"
    [ "$(identify -format %k "$file")" -gt "$colours" ] && return
    sleep 0.2
  done
  fail "the screen stayed blank ($file)"
}

# Every shared library and font the running process mapped is the bundle's, or one of the
# machine's own libraries; its Qt, platform plugin and fonts come from the bundle.
check_mapped() {
  local pid="$1" folder="$2" path name
  while read -r path; do
    name="$(basename "$path")"
    case "$path" in
      "$folder"/*) ;;
      *.so|*.so.*) is_system_library "$name" || fail "pid $pid loaded $path from outside the bundle" ;;
      *.ttc|*.ttf|*.otf) fail "pid $pid loaded the font $path from outside the bundle" ;;
    esac
  done < <(awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u)
  for needed in lib/libQt6Core.so.6 lib/libQt6Widgets.so.6 plugins/platforms/libqxcb.so 'fonts/Noto.*CJK.*\.ttc'; do
    grep -q " $folder/$needed\$" "/proc/$pid/maps" || fail "pid $pid has not loaded $folder/$needed"
  done
}

# Import, draw, save and print through the real screens, then lottery-verify the folder.
session_and_verify() {
  local program="$1" lib="$2" fonts="$3" folder="$4" verify="$5" pdf="$work/sheet-$RANDOM.pdf"
  run_hidden "$lib" "$work/home-session" env FONTCONFIG_FILE="$fonts" QT_QPA_PLATFORM=xcb \
    "$program" "$folder" "$folder/assets/一居室申请人名单.txt" "$pdf" || fail "the session through the screens failed"
  local winners="$folder/数据库/中签数据/一居室中签名单.txt"
  [ -s "$winners" ] || fail "no winners file after the save"
  local first
  # The first winner's ID number (names of two characters are spaced out).
  first="$(iconv -f GB18030 -t UTF-8 "$winners" | grep -o -m1 -E '\<[0-9]{15}([0-9]{2}[0-9X])?\>' | head -1)"
  [ -n "$first" ] || fail "the winners file holds no winner"
  pdftotext "$pdf" - | tr -d ' ' | grep -q "中签结果" || fail "the sheet has no title"
  pdftotext "$pdf" - | tr -d ' ' | grep -q "$first" || fail "the sheet lacks the first winner $first"
  pdffonts "$pdf" | grep -q "NotoSansMonoCJKsc" || fail "the sheet does not embed the bundle's fonts"
  # The record and the sheet name the program that drew: sha256sum of the very file that ran.
  local drew record
  drew="$(sha256sum "$program" | awk '{ print $1 }')"
  record="$(ls "$folder"/数据库/摇号记录/*.jsonl | grep -v 导入记录 | head -1)"
  head -1 "$record" | grep -q "\"programHash\":\"$drew\"" || fail "the record does not carry the program's hash $drew"
  pdftotext "$pdf" - | tr -d ' \n' | grep -q "程序指纹${drew:0:4}${drew:4:4}${drew:8:4}${drew:12:4}" ||
    fail "the sheet does not print the program's hash"
  local report
  report="$(run_hidden "$lib" "$work/home-session" "$verify" "$folder")" || fail "lottery-verify: $report"
  echo "$report" | tail -1 | grep -q "验证通过" || fail "lottery-verify did not pass: $report"
  echo "$report" | grep -q "SHA-256 $drew" || fail "lottery-verify does not report the program's hash"
  # What lottery-verify --program-hash prints is what SHA256SUMS publishes.
  local listed
  listed="$(run_hidden "$lib" "$work/home-session" "$verify" --program-hash)" || fail "lottery-verify --program-hash: $listed"
  for name in lottery lottery-verify; do
    grep -q "^$(echo "$listed" | grep "  $name\$" | awk '{ print $1 }')  $name\$" "$(dirname "$verify")/SHA256SUMS" ||
      fail "lottery-verify --program-hash and SHA256SUMS differ for $name"
  done
}

step "packaging"
"$root/scripts/deb.sh" --prebuilt "$build" "$work/dist"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
archive="$work/dist/lottery-$version-linux-x86_64.tar.gz"
deb="$work/dist/housing-lottery_${version}_amd64.deb"
(cd "$work/dist" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS beside the bundle"

step "the bundle, unpacked into a fresh folder"
mkdir -p "$work/桌面" "$work/run" "$work/home"
chmod 700 "$work/run"
tar -C "$work/桌面" -xzf "$archive"
app="$work/桌面/lottery-$version"
(cd "$app" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS in the bundle"
[ "$(head -3 "$app/SHA256SUMS" | awk '{ print $2 }' | tr '\n' ' ')" = "lottery lottery-verify lottery-sheet-reader " ] ||
  fail "SHA256SUMS does not start with the programs"
for entry in lottery lottery-verify lottery-sheet-reader lottery.sh qt.conf Parameter.ini LOOG/1.jpg 数据库/摇号数据 数据库/中签数据 \
             plugins/sqldrivers/libqsqlite.so plugins/printsupport/libcupsprintersupport.so \
             plugins/imageformats/libqjpeg.so fonts/NotoSerifCJK-Regular.ttc; do
  [ -e "$app/$entry" ] || fail "the bundle lacks $entry"
done
[ -z "$(find "$app/数据库" -mindepth 2)" ] || fail "the bundle's data folders are not empty"
[ ! -e "$app/data.db" ] || fail "the bundle carries a database"

step "ldd on the machine without Qt"
run_hidden "$app/lib" "$work/home" "$0" --check-libraries "$app" || fail "libraries outside the bundle"

step "the bundle's workbook reader reads an .xls with the machine's libraries hidden"
run_hidden "$app/lib" "$work/home" "$app/lottery-sheet-reader" --sheet -1 -- "$root/tests/fixtures/applicants.xls" \
  >"$work/sheet.out" || fail "lottery-sheet-reader in the bundle"
[ "$(head -c 4 "$work/sheet.out")" = "LSR1" ] || fail "lottery-sheet-reader wrote no table"

step "the main window under Xvfb"
exec 3< <(Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>&1 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r display <&3
export DISPLAY=":$display"
start_hidden "$app/lib" "$work/home" "$app/lottery.sh"
window_of "$pid" >/dev/null
screenshot "$shots/bundle-main-window.png"
check_mapped "$pid" "$app"
xdotool mousemove 640 480 click 3
for _ in $(seq 100); do
  [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -gt 1 ] && break
  sleep 0.1
done
[ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -gt 1 ] || fail "the right click opened no menu"
screenshot "$shots/bundle-main-window-menu.png"
check_mapped "$pid" "$app"
kill "$pid"
wait "$pid" 2>/dev/null || true
[ -z "$(find "$app/数据库/中签数据" "$app/数据库/摇号数据" -mindepth 1)" ] || fail "starting the program wrote draw data"

step "a session in the bundle: import, draw, save, print to PDF, lottery-verify"
install -m 755 "$session" "$app/bundlesession"
patchelf --force-rpath --set-rpath '$ORIGIN/lib' "$app/bundlesession"
session_and_verify "$app/bundlesession" "$app/lib" "$app/fonts/fonts.conf" "$app" "$app/lottery-verify"
rm "$app/bundlesession"

step "the Debian package"
if dpkg-query -W -f='${Status}' housing-lottery 2>/dev/null | grep -q "install ok installed"; then
  echo "housing-lottery is installed on this machine; its test is left out so as not to remove it"
  exit 0
fi
lintian --fail-on error "$deb" 2>/dev/null || fail "lintian found errors: $(lintian "$deb" 2>&1 | grep '^E:')"
dpkg -i "$deb" >/dev/null
installed=1
opt=/opt/housing-lottery
[ -f "$opt/INSTALLED" ] && [ -f /usr/share/applications/housing-lottery.desktop ] &&
  [ -f /usr/share/icons/hicolor/256x256/apps/housing-lottery.png ] || fail "the package's files"
grep -q '^Categories=Office;$' /usr/share/applications/housing-lottery.desktop || fail "the menu category"
(cd "$opt" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS in $opt"
cmp -s "$opt/SHA256SUMS" "$app/SHA256SUMS" || fail "the package's programs differ from the bundle's"

home="$work/operator"
data="$home/公开摇号"
mkdir -p "$home"
start_hidden "$opt/lib" "$home" "$opt/lottery.sh"
question="$(window_of "$pid")"
screenshot "$shots/deb-first-start.png" 20
[ ! -e "$data" ] || fail "the folder was made before the operator answered"
xdotool windowfocus --sync "$question" key Return
for _ in $(seq 300); do
  [ -f "$data/Parameter.ini" ] && [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -ge 1 ] && break
  sleep 0.1
done
for entry in Parameter.ini LOOG/1.jpg assets 数据库/摇号数据 数据库/中签数据; do
  [ -e "$data/$entry" ] || fail "the first start did not lay out $data/$entry"
done
grep -q "公开摇号" "$home/.config/lottery/app-folder.ini" || fail "the folder was not remembered"
screenshot "$shots/deb-main-window.png"
check_mapped "$pid" "$opt"
kill "$pid"
wait "$pid" 2>/dev/null || true

step "a session in the package's application folder"
mkdir "$work/debsession"
install -m 755 "$session" "$work/debsession/bundlesession"
patchelf --force-rpath --set-rpath "$opt/lib" "$work/debsession/bundlesession"
printf '[Paths]\nPrefix = %s\nPlugins = plugins\nTranslations = translations\n' "$opt" >"$work/debsession/qt.conf"
session_and_verify "$work/debsession/bundlesession" "$opt/lib" "$opt/fonts/fonts.conf" "$data" "$opt/lottery-verify"
snapshot() { (cd "$data" && find . -print0 | LC_ALL=C sort -z | xargs -0 stat -c '%n %s %Y' && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
before="$(snapshot)"

step "an upgrade, a second start, the removal"
dpkg-deb -R "$deb" "$work/upgrade"
sed -i "s/^Version: .*/Version: $version+1/" "$work/upgrade/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip -z1 --build "$work/upgrade" "$work/upgrade.deb" >/dev/null
dpkg -i "$work/upgrade.deb" >/dev/null
[ "$(dpkg-query -W -f='${Version}' housing-lottery)" = "$version+1" ] || fail "the upgrade"
[ "$(snapshot)" = "$before" ] || fail "the upgrade changed $data"
start_hidden "$opt/lib" "$home" "$opt/lottery.sh"
main="$(window_of "$pid")"
# No question this time: the first window is the full-screen main window.
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 1024 ] || fail "the second start showed a ${WIDTH}x${HEIGHT} window, not the main window"
kill "$pid"
wait "$pid" 2>/dev/null || true
dpkg -r housing-lottery >/dev/null
installed=0
[ ! -e "$opt" ] || fail "$opt is left after the removal"
[ ! -e /usr/share/applications/housing-lottery.desktop ] || fail "the desktop entry is left after the removal"
[ "$(snapshot)" = "$before" ] || fail "the removal changed $data"
echo "bundle and package passed; screenshots in $shots"
