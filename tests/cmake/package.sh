#!/usr/bin/env bash
# What the Debian package and the desktop files hand to a Debian system, each check in a scratch folder:
#   package.sh desktop-entry BUILD_DIR            the menu entry as installed under /usr validates
#   package.sh metainfo SOURCE_DIR VERSION         the AppStream file validates and names this release
#   package.sh deb BUILD_DIR VERSION               cpack -G DEB: contents, control fields, the copyright
#                                                  file, the icons, one version everywhere
set -euo pipefail
mode="$1"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zeb-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

# A copyright file in Debian's machine-readable format: the format line first, then paragraphs of
# "Field: value" lines and indented continuations; each Files paragraph has Copyright and License, and
# every license it names has its text there or in a License paragraph of its own.
check_copyright() {
  [[ "$(head -n 1 "$1")" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "copyright: no format line"
  awk '
    function finish() {
      if (!n) return
      if ("Files" in f) {
        if (!("Copyright" in f) || !("License" in f)) { print "copyright: Files " f["Files"] " lacks Copyright or License"; bad = 1 }
        if (!text) needed[f["License"]] = 1
      } else if ("License" in f && paragraph > 1) {
        if (text) defined[f["License"]] = 1; else { print "copyright: license " f["License"] " has no text"; bad = 1 }
      }
      delete f; n = 0; text = 0
    }
    /^[ \t]*$/ { finish(); next }
    /^[ \t]/ { if (field == "License") text = 1; next }
    /^[A-Za-z-]+:/ {
      if (!n++) paragraph++
      field = substr($0, 1, index($0, ":") - 1)
      value = substr($0, index($0, ":") + 1); sub(/^ +/, "", value)
      f[field] = value
      next
    }
    { print "copyright: not a field: " $0; bad = 1 }
    END {
      finish()
      if (paragraph < 2) { print "copyright: no Files paragraph"; bad = 1 }
      for (name in needed) if (!(name in defined)) { print "copyright: license " name " has no text"; bad = 1 }
      exit bad
    }' "$1" || fail "copyright: not in the machine-readable format"
}

# The width and height a PNG file's header gives, as "WxH".
png_size() {
  local bytes
  read -ra bytes < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(( (bytes[0] << 24) + (bytes[1] << 16) + (bytes[2] << 8) + bytes[3] ))x$(( (bytes[4] << 24) + (bytes[5] << 16) + (bytes[6] << 8) + bytes[7] ))"
}

case "$mode" in
desktop-entry)
  DESTDIR="$scratch/stage" cmake --install "$2" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
  entry="$scratch/stage/usr/share/applications/marvoke-zeb.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate reported problems"
  grep -qx 'Exec="/usr/bin/marvoke-zeb" %f' "$entry" || fail "unexpected Exec line: $(grep ^Exec "$entry")"
  ;;
metainfo)
  # One AppStream file, named after its id; the id is a reverse domain name, and the menu entry, whose
  # name the association code uses, is its launchable. The validator's every warning counts.
  files=("$2"/resources/*.metainfo.xml)
  [[ ${#files[@]} == 1 && -f "${files[0]}" ]] || fail "not one AppStream file: ${files[*]}"
  file="${files[0]}"
  appstreamcli validate --no-net --pedantic "$file" || fail "appstreamcli validate reported problems"
  id="$(sed -n 's:^ *<id>\(.*\)</id> *$:\1:p' "$file" | head -n 1)"
  [[ "$id" =~ ^[a-z][a-z0-9]*(\.[a-z0-9_]+){2,}$ ]] || fail "id is not a reverse domain name: $id"
  [[ "$(basename "$file")" == "$id.metainfo.xml" ]] || fail "file $(basename "$file") is not named after id $id"
  grep -q '<launchable type="desktop-id">marvoke-zeb.desktop</launchable>' "$file" || fail "no launchable"
  release="$(grep -o '<release version="[^"]*"' "$file" | head -n 1 | cut -d'"' -f2)"
  [[ "$release" == "$3" ]] || fail "newest release is $release, not $3"
  ;;
deb)
  # cpack stages and writes everything below the scratch folder; nothing lands in the build folder.
  cpack -G DEB --config "$2/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
  debs=("$scratch"/marvoke-zeb_"$3"_*.deb)
  [[ -f "${debs[0]}" ]] || fail "no package marvoke-zeb_$3_*.deb"
  contents="$(dpkg-deb -c "${debs[0]}")"
  for path in ./usr/lib/marvoke-zeb/marvoke-zeb ./usr/lib/marvoke-zeb/Manual.pdf \
              "./usr/bin/marvoke-zeb -> ../lib/marvoke-zeb/marvoke-zeb" \
              ./usr/share/applications/marvoke-zeb.desktop \
              ./usr/share/icons/hicolor/48x48/apps/marvoke-zeb.png \
              ./usr/share/icons/hicolor/256x256/apps/marvoke-zeb.png \
              ./usr/share/mime/packages/marvoke-zeb.xml ./usr/share/metainfo/com.example.marvoke_zeb.metainfo.xml \
              ./usr/share/marvoke-zeb/examples/general-knowledge.zeb ./usr/share/doc/marvoke-zeb/copyright; do
    grep -qF -- " $path" <<<"$contents" || fail "not in the package: $path"$'\n'"$contents"
  done
  # The desktop's caches belong to dpkg's triggers, not to the package.
  ! grep -q 'mime/mime.cache\|icon-theme.cache\|mimeinfo.cache' <<<"$contents" || fail "caches packed"
  ! grep -q ' \./usr/local' <<<"$contents" || fail "files under /usr/local"

  control="$(dpkg-deb -f "${debs[0]}" Package Version Depends Recommends)"
  grep -qx "Package: marvoke-zeb" <<<"$control" || fail "$control"
  grep -qx "Version: $3" <<<"$control" || fail "$control"
  depends="$(dpkg-deb -f "${debs[0]}" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
  for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-crosextra-carlito; do
    grep -qx -- "$package" <<<"$depends" || fail "Depends lacks $package: $(dpkg-deb -f "${debs[0]}" Depends)"
  done
  # Qt's Wayland platform, for a native client in a Wayland session.
  dpkg-deb -f "${debs[0]}" Recommends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx qt6-wayland ||
    fail "Recommends lacks qt6-wayland: $(dpkg-deb -f "${debs[0]}" Recommends)"

  dpkg-deb -x "${debs[0]}" "$scratch/root"
  grep -qx 'Exec="/usr/bin/marvoke-zeb" %f' "$scratch/root/usr/share/applications/marvoke-zeb.desktop" ||
    fail "the menu entry does not run /usr/bin/marvoke-zeb"
  check_copyright "$scratch/root/usr/share/doc/marvoke-zeb/copyright"

  # The icon at each of the theme's usual sizes, each file drawn at its folder's size.
  for size in 16 22 24 32 48 64 128 256; do
    icon="$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/marvoke-zeb.png"
    [[ -f "$icon" ]] || fail "no ${size}x${size} icon"
    [[ "$(png_size "$icon")" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $(png_size "$icon")"
  done
  # The menu entry, the AppStream description and the icons as installed, checked together.
  appstreamcli validate-tree --no-net --pedantic "$scratch/root" || fail "appstreamcli validate-tree reported problems"

  # One version: the package's, the newest release in the description, and what --version prints.
  metainfo="$scratch/root/usr/share/metainfo/com.example.marvoke_zeb.metainfo.xml"
  release="$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)"
  [[ "$release" == "$3" ]] || fail "the description's newest release is $release, not $3"
  printed="$(QT_QPA_PLATFORM=offscreen "$scratch/root/usr/lib/marvoke-zeb/marvoke-zeb" --version)" ||
    fail "--version failed"
  [[ "$printed" == "Marvoke ZEB $3" ]] || fail "--version prints \"$printed\", the package is $3"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
