#!/usr/bin/env bash
# What the Debian package and the desktop files hand to a Debian system, each check in a scratch folder:
#   package.sh desktop-entry BUILD_DIR            the menu entry as installed under /usr validates
#   package.sh metainfo SOURCE_DIR VERSION         the AppStream file validates and names this release
#   package.sh deb BUILD_DIR VERSION               cpack -G DEB: contents, control fields
set -euo pipefail
mode="$1"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zeb-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*"; exit 1; }

case "$mode" in
desktop-entry)
  DESTDIR="$scratch/stage" cmake --install "$2" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
  entry="$scratch/stage/usr/share/applications/marvoke-zeb.desktop"
  desktop-file-validate "$entry" || fail "desktop-file-validate reported problems"
  grep -qx 'Exec="/usr/bin/marvoke-zeb" %f' "$entry" || fail "unexpected Exec line: $(grep ^Exec "$entry")"
  ;;
metainfo)
  file="$2/resources/marvoke-zeb.metainfo.xml"
  # The id stays the menu entry's (marvoke-zeb.desktop), which users' default-program lists already name;
  # the validator only advises a reverse-domain id.
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "$file"
  grep -q '<id>marvoke-zeb</id>' "$file" || fail "id is not the desktop entry's"
  grep -q '<launchable type="desktop-id">marvoke-zeb.desktop</launchable>' "$file" || fail "no launchable"
  grep -q "<release version=\"$3\"" "$file" || fail "no release $3"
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
              ./usr/share/mime/packages/marvoke-zeb.xml ./usr/share/metainfo/marvoke-zeb.metainfo.xml \
              ./usr/share/marvoke-zeb/examples/general-knowledge.zeb; do
    grep -qF -- " $path" <<<"$contents" || fail "not in the package: $path"$'\n'"$contents"
  done
  # The desktop's caches belong to dpkg's triggers, not to the package.
  ! grep -q 'mime/mime.cache\|icon-theme.cache\|mimeinfo.cache' <<<"$contents" || fail "caches packed"
  ! grep -q ' \./usr/local' <<<"$contents" || fail "files under /usr/local"

  control="$(dpkg-deb -f "${debs[0]}" Package Version Depends)"
  grep -qx "Package: marvoke-zeb" <<<"$control" || fail "$control"
  grep -qx "Version: $3" <<<"$control" || fail "$control"
  depends="$(dpkg-deb -f "${debs[0]}" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
  for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-crosextra-carlito; do
    grep -qx -- "$package" <<<"$depends" || fail "Depends lacks $package: $(dpkg-deb -f "${debs[0]}" Depends)"
  done

  dpkg-deb -x "${debs[0]}" "$scratch/root"
  grep -qx 'Exec="/usr/bin/marvoke-zeb" %f' "$scratch/root/usr/share/applications/marvoke-zeb.desktop" ||
    fail "the menu entry does not run /usr/bin/marvoke-zeb"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
