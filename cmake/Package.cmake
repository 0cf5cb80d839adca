# cpack -G DEB (in the build folder): a Debian package of exactly what cmake --install installs, under
# /usr, with the program's runtime packages declared. Installed with DESTDIR staging, so the install
# rules see the real prefix (the menu entry's Exec line names /usr/bin/marvoke-zeb) and leave the
# desktop's caches to dpkg's triggers.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marvoke-zeb)
set(CPACK_PACKAGE_VENDOR "Marvoke Studios")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Marvoke Studios <zeb@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Take multiple-choice quizzes")
set(CPACK_PACKAGE_DESCRIPTION "Marvoke ZEB asks the questions of a quiz one at a time in a random order, \
with the answers shuffled, tells at once whether the answer was right, keeps the score and graphs the \
results of each quiz over time. Quizzes are plain text files; questions may show pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.example.com/marvoke-zeb/")
# The Qt platform plugin and the font are loaded at run time, so no library link names them. The
# libraries' packages, with the versions the program needs, come from dpkg-shlibdeps (dpkg-dev) where it
# is installed; without it they are named here.
find_program(ZEB_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEB_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-crosextra-carlito")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR}), \
libqt6gui6 (>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR}), libqt6core6 (>= ${Qt6_VERSION_MAJOR}.${Qt6_VERSION_MINOR}), \
qt6-qpa-plugins, fonts-crosextra-carlito")
endif()

# Qt's Wayland platform lets the program run as a native client of a Wayland session; without it Qt
# falls back to XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
