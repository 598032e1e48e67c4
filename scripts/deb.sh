#!/usr/bin/env bash
# Makes the Debian package from the portable bundle: the same files under
# /opt/housing-lottery, a desktop entry (menu Office) with its icon, and the
# package's mark that tells the program to keep its data in a folder the operator
# chooses at the first start (nothing the package installs is ever written to).
#
#   scripts/deb.sh [--prebuilt] [build folder] [out folder]
#
# Arguments as for scripts/bundle.sh, which it runs first; writes
# <out>/housing-lottery_<version>_amd64.deb and adds it to <out>/SHA256SUMS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/bundle.sh" "$@"

[ "${1:-}" = "--prebuilt" ] && shift
build="$(realpath -m "${1:-$root/build-release}")"
out="$(realpath -m "${2:-$build/dist}")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
package=housing-lottery
stage="$out/stage/lottery-$version"
tree="$out/stage/deb"
deb="$out/${package}_${version}_amd64.deb"
here="$root/packaging/deb"

rm -rf "$tree"
mkdir -p "$tree/opt" "$tree/DEBIAN"
cp -a "$stage" "$tree/opt/$package"
# The operator's data never lives here: the program lays out its own folder from these.
rm -rf "$tree/opt/$package/数据库"
printf '%s\n' "这份程序由软件包 $package 安装，不在这里保存数据。" \
  "摇号数据、设置和记录在首次启动时选定的程序文件夹中（记在 ~/.config/lottery/app-folder.ini）。" \
  >"$tree/opt/$package/INSTALLED"
chmod 644 "$tree/opt/$package/INSTALLED"

install -D -m 644 "$here/$package.desktop" "$tree/usr/share/applications/$package.desktop"
install -D -m 644 "$here/$package.svg" "$tree/usr/share/icons/hicolor/scalable/apps/$package.svg"
for size in 48 128 256; do
  mkdir -p "$tree/usr/share/icons/hicolor/${size}x${size}/apps"
  convert "$here/$package.png" -resize "${size}x${size}" -strip "$tree/usr/share/icons/hicolor/${size}x${size}/apps/$package.png"
  chmod 644 "$tree/usr/share/icons/hicolor/${size}x${size}/apps/$package.png"
done
install -D -m 644 "$here/copyright" "$tree/usr/share/doc/$package/copyright"
gzip -9n <"$here/changelog" >"$tree/usr/share/doc/$package/changelog.gz"
chmod 644 "$tree/usr/share/doc/$package/changelog.gz"
install -D -m 644 "$here/lintian-overrides" "$tree/usr/share/lintian/overrides/$package"

# What the programs take from the machine (packaging/system-libraries.txt), as Debian's
# own tool works it out from the libraries' symbol files; the bundled ones need nothing.
elves=()
while IFS= read -r -d '' file; do
  if [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = "177ELF" ]; then elves+=("$file"); fi
done < <(find "$tree/opt" -type f -print0)
shlibs="$(mktemp -d)"
mkdir "$shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: amd64\n' "$package" "$package" >"$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O --ignore-missing-info -l"$tree/opt/$package/lib" "${elves[@]}" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
rm -rf "$shlibs"
[ -n "$depends" ] || { echo "deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

cat >"$tree/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: amd64
Maintainer: Housing lottery developers <lottery@example.org>
Installed-Size: $(du -sk --exclude=DEBIAN "$tree" | cut -f1)
Depends: $depends
Section: misc
Priority: optional
Description: public housing lottery (公开摇号) for a sealed PC
 Imports applicant and house lists, draws winners in numbered batches on a
 projector before a notary, saves the results to text files and a SQLite
 database, prints the result sheets and leaves a hash-chained draw record that
 lottery-verify checks offline.
 .
 Carries its own Qt libraries and plugins, SQLite and CJK fonts, so that it
 installs without a network. The operator's data is kept in a folder chosen
 at the first start; upgrading or removing the package never touches it.
CONTROL
(cd "$tree" && find opt usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
(cd "$out" && sha256sum "$(basename "$deb")" >>SHA256SUMS)
echo "$deb ($(du -h "$deb" | cut -f1); installed $(du -sh --exclude=DEBIAN "$tree" | cut -f1))"
