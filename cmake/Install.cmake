# cmake --install: the program with Manual.pdf beside it in lib/marvoke-zeb/ (the program opens the
# manual from its own folder), a bin/marvoke-zeb link to it, and what a Linux desktop looks for: the
# application menu entry, the icon, the quiz MIME type, the AppStream description, the sample quizzes
# and the copyright notice. The prefix may be given at install time (--prefix ~/.local installs for one
# user); nothing below fixes it earlier. Package.cmake packs the same files for Debian.
include(GNUInstallDirs)

set(ZEB_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/marvoke-zeb)
set(ZEB_INSTALL_DATA ${CMAKE_INSTALL_DATADIR})

install(TARGETS marvoke-zeb RUNTIME DESTINATION ${ZEB_INSTALL_APPDIR})
if(TARGET manual)
  install(FILES ${CMAKE_BINARY_DIR}/Manual.pdf DESTINATION ${ZEB_INSTALL_APPDIR})
endif()

# bin/marvoke-zeb -> the program; a relative link, so that the tree can be moved or staged.
file(RELATIVE_PATH ZEB_BIN_TO_APP /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZEB_INSTALL_APPDIR}/marvoke-zeb)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(REMOVE \"\${bin}/marvoke-zeb\")
  file(CREATE_LINK \"${ZEB_BIN_TO_APP}\" \"\${bin}/marvoke-zeb\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/marvoke-zeb -> ${ZEB_BIN_TO_APP}\")
")

install(FILES ${PROJECT_SOURCE_DIR}/resources/marvoke-zeb.xml DESTINATION ${ZEB_INSTALL_DATA}/mime/packages)
# What software centres list: the AppStream description of the program, tied to its menu entry.
install(FILES ${PROJECT_SOURCE_DIR}/resources/com.example.marvoke_zeb.metainfo.xml DESTINATION ${ZEB_INSTALL_DATA}/metainfo)
# The icon at the hicolor theme's usual sizes (resources/make-resources.py draws the same list).
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/marvoke-zeb-${size}.png
          DESTINATION ${ZEB_INSTALL_DATA}/icons/hicolor/${size}x${size}/apps RENAME marvoke-zeb.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/examples/general-knowledge.zeb DESTINATION ${ZEB_INSTALL_DATA}/marvoke-zeb/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/pictures DESTINATION ${ZEB_INSTALL_DATA}/marvoke-zeb/examples)
# The copyright notice, in the machine-readable form Debian reads.
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION ${ZEB_INSTALL_DATA}/doc/marvoke-zeb)

# The menu entry runs the installed program by its full path (the prefix's bin may not be on the
# desktop's PATH). A path that would need escaping in an Exec line falls back to the bare command.
install(CODE "
  set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/marvoke-zeb\")
  if(program MATCHES \"[\\\"`$\\\\%]\" OR program MATCHES \"[\\n\\r\\t]\")
    set(ZEB_EXEC \"marvoke-zeb\")
  else()
    set(ZEB_EXEC \"\\\"\${program}\\\"\")
  endif()
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZEB_INSTALL_DATA}/applications/marvoke-zeb.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/resources/marvoke-zeb.desktop.in\" \"\${entry}\" @ONLY)
  message(STATUS \"Installing: \${entry}\")
")

# Refresh the desktop's caches when installing in place (a staged install leaves that to its package).
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(share \"\${CMAKE_INSTALL_PREFIX}/${ZEB_INSTALL_DATA}\")
    find_program(ZEB_UPDATE_MIME update-mime-database)
    find_program(ZEB_UPDATE_DESKTOP update-desktop-database)
    find_program(ZEB_UPDATE_ICONS gtk-update-icon-cache)
    if(ZEB_UPDATE_MIME)
      execute_process(COMMAND \"\${ZEB_UPDATE_MIME}\" \"\${share}/mime\" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(ZEB_UPDATE_DESKTOP)
      execute_process(COMMAND \"\${ZEB_UPDATE_DESKTOP}\" -q \"\${share}/applications\" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(ZEB_UPDATE_ICONS)
      execute_process(COMMAND \"\${ZEB_UPDATE_ICONS}\" -q -t -f \"\${share}/icons/hicolor\" OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
")
include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
