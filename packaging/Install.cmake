# Installing the program like any Linux program (cmake --install, or the Debian package made
# by CPack): the executable, the default application folder, the desktop entry with its
# icons, the AppStream metadata, the systemd user unit and the manual page.
#
#   cmake --install build --prefix /usr/local
#   (cd build && cpack)        ->  tolvex-mirrowind_<version>_amd64.deb

if(NOT TARGET tolvex-mirrowind)
  return()  # a build without the program (sanitizers, fuzzing) has nothing to install
endif()

include(GNUInstallDirs)

set(_pkg_source ${PROJECT_SOURCE_DIR}/packaging)
set(_pkg_binary ${CMAKE_BINARY_DIR}/packaging)
set(_pkg_share ${CMAKE_INSTALL_DATADIR}/tolvex-mirrowind)
set(_pkg_doc ${CMAKE_INSTALL_DATADIR}/doc/tolvex-mirrowind)

# The PNG sizes of the program icon, drawn from its SVG by the renderer the tray icon uses.
set(_pkg_icon ${PROJECT_SOURCE_DIR}/resources/app/tolvex-mirrowind.svg)
set(_pkg_icon_sizes 16 22 24 32 48 64 128 256)
add_executable(tolvex_render_icon ${_pkg_source}/RenderIcon.cpp)
target_link_libraries(tolvex_render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(_pkg_icon_pngs "")
foreach(_size IN LISTS _pkg_icon_sizes)
  list(APPEND _pkg_icon_pngs ${_pkg_binary}/icons/${_size}x${_size}/tolvex-mirrowind.png)
endforeach()
add_custom_command(OUTPUT ${_pkg_icon_pngs}
  COMMAND tolvex_render_icon ${_pkg_icon} ${_pkg_binary}/icons ${_pkg_icon_sizes}
  DEPENDS tolvex_render_icon ${_pkg_icon}
  COMMENT "Rendering the program icon for the icon theme")

# The manual page, the changelog and the AppStream metadata name the version of
# project(VERSION), written into them here rather than by hand.
foreach(_file tolvex-mirrowind.1 changelog org.example.tolvex_mirrowind.metainfo.xml)
  configure_file(${_pkg_source}/${_file}.in ${_pkg_binary}/versioned/${_file} @ONLY)
endforeach()

# Debian wants the manual page and the changelog compressed, without name or date inside.
set(_pkg_gzipped "")
foreach(_file tolvex-mirrowind.1 changelog)
  add_custom_command(OUTPUT ${_pkg_binary}/${_file}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_pkg_binary}/versioned/${_file} ${_pkg_binary}/${_file}
    COMMAND gzip -9nf ${_pkg_binary}/${_file}
    DEPENDS ${_pkg_binary}/versioned/${_file}
    COMMENT "Compressing ${_file}")
  list(APPEND _pkg_gzipped ${_pkg_binary}/${_file}.gz)
endforeach()

add_custom_target(packaging_files ALL DEPENDS ${_pkg_icon_pngs} ${_pkg_gzipped})

# Relocations resolved at start and then made read-only, as Debian's hardened programs are.
target_link_options(tolvex-mirrowind PRIVATE LINKER:-z,relro LINKER:-z,now)
install(TARGETS tolvex-mirrowind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The default application folder, as dist/ holds it plus the folders git cannot keep empty.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dist/ DESTINATION ${_pkg_share}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
foreach(_folder httpd logs no-ip)
  install(DIRECTORY DESTINATION ${_pkg_share}/${_folder})
endforeach()

install(FILES ${_pkg_source}/tolvex-mirrowind.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg_binary}/versioned/org.example.tolvex_mirrowind.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size IN LISTS _pkg_icon_sizes)
  install(FILES ${_pkg_binary}/icons/${_size}x${_size}/tolvex-mirrowind.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_pkg_binary}/tolvex-mirrowind.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_pkg_source}/copyright ${_pkg_binary}/changelog.gz DESTINATION ${_pkg_doc})

# The unit names the executable by its full path, which is known only when installing: the
# package installs into /usr, a plain cmake --install into /usr/local or wherever --prefix says.
install(CODE "
  set(TOLVEX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${_pkg_source}/tolvex-mirrowind.service\"
                 \"${_pkg_binary}/unit/tolvex-mirrowind.service\" @ONLY)
")
install(FILES ${_pkg_binary}/unit/tolvex-mirrowind.service DESTINATION lib/systemd/user)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvex-mirrowind)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tolvex)
set(CPACK_PACKAGE_CONTACT "Tolvex <kontakt@tolvex-mirrowind.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small web server that shares chosen folders of your disk")
set(CPACK_PACKAGE_DESCRIPTION [=[
Tolvex Mirrowind publishes the folders its user chooses over HTTP. Every
shared folder has its own name in the address and may ask for a login; a
folder without an index page is shown as a list with icons, sizes and dates,
and every request goes to an access log.
.
It lives in the notification area of the desktop, or runs without windows as
a systemd user service on a home server. The user interface is Polish.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION httpd)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tolvex-mirrowind.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and context menus speak Polish from its catalogue qtbase_pl.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# Opening a shared folder or a web address from the menu goes through xdg-open; on a Wayland
# desktop Qt draws natively with its Wayland plugin (without it, through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack packs what has been built and builds nothing itself: the package test runs it on the
# build tree under test, which must not start compiling while other tests run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
