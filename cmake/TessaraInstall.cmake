# What `cmake --install` puts in place, and the Debian package CPack builds from it.
include(GNUInstallDirs)

set(TESSARA_APP_ID org.tessara.Tessara)
set(TESSARA_HOMEPAGE "" CACHE STRING "The program's home page, for the metainfo and the package; none when empty")
# Policy wants a name and an address; this one says it is neither and cannot reach anyone.
set(TESSARA_PACKAGE_CONTACT "Unofficial Tessara build without a maintainer <nobody@maintainer-not-set.invalid>"
    CACHE STRING "Who answers for the package: its Maintainer field and changelog signature")
set(dist ${PROJECT_SOURCE_DIR}/dist)
set(generated ${PROJECT_BINARY_DIR}/dist)
set(TESSARA_PACKAGE_VERSION ${PROJECT_VERSION}-1)

install(TARGETS tessara tessara-ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Relocations resolved at start and then made read-only, as Debian's hardening asks.
foreach(program tessara tessara-ctl)
    target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
endforeach()
install(FILES ${dist}/${TESSARA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/tessara.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The systemd user service that runs the program without windows (tessara --headless).
configure_file(${dist}/tessara.service.in ${generated}/tessara.service @ONLY)
install(FILES ${generated}/tessara.service DESTINATION lib/systemd/user) # not LIBDIR: systemd looks there on every architecture

set(TESSARA_HOMEPAGE_XML "")
if(TESSARA_HOMEPAGE)
    set(TESSARA_HOMEPAGE_XML "<url type=\"homepage\">${TESSARA_HOMEPAGE}</url>")
endif()
configure_file(${dist}/${TESSARA_APP_ID}.metainfo.xml.in ${generated}/${TESSARA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${TESSARA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog go out compressed, without a name or time stamp in the
# gzip header, so the same sources give the same package.
set(compressed)
foreach(page tessara.1 tessara-ctl.1)
    configure_file(${dist}/man/${page} ${generated}/man/${page} @ONLY)
    list(APPEND compressed ${generated}/man/${page}.gz)
endforeach()
configure_file(${dist}/debian/changelog.in ${generated}/doc/changelog.Debian @ONLY)
list(APPEND compressed ${generated}/doc/changelog.Debian.gz)
foreach(file ${compressed})
    string(REGEX REPLACE "\\.gz$" "" plain ${file})
    add_custom_command(OUTPUT ${file} COMMAND gzip -9nkf ${plain} DEPENDS ${plain} VERBATIM)
endforeach()
add_custom_target(tessara-compressed-docs ALL DEPENDS ${compressed})
install(FILES ${generated}/man/tessara.1.gz ${generated}/man/tessara-ctl.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/doc/changelog.Debian.gz ${dist}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessara)
install(FILES ${dist}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tessara)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessara)
set(CPACK_PACKAGE_CONTACT "${TESSARA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Tessara drives a video wall of up to 16 by 16 LCD panels over one RS-232
bus: power, picture and colour, merging panels into one picture, scenes,
rolling text, and the video matrix switchers that feed the wall. Ports can
be serial lines, network serial servers (raw TCP or RFC 2217) or a built-in
virtual wall for trying it without hardware.

It comes with tessara-ctl, which prints or sends the same commands from a
script, decodes captured bytes and reads the program's files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
if(TESSARA_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSARA_HOMEPAGE}")
endif()
# The dependencies come from the libraries the binaries link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its SQLite driver (users and the audit log) as a plugin, and the program loads
# libmosquitto when MQTT is set up: dpkg-shlibdeps cannot see either.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libmosquitto1 (>= 2.0)")
# Without a CJK font the Chinese texts show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# The binaries go stripped: the debug information stays in the build tree. (CPack's -dbgsym
# package lists its files in md5sums under the build path, which no installed system has.)
set(CPACK_STRIP_FILES ON)
include(CPack)
