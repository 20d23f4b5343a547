# What `cmake --install` puts in place, and the Debian package CPack builds from it.
include(GNUInstallDirs)

set(TESSARA_APP_ID org.tessara.Tessara)
set(TESSARA_HOMEPAGE "https://tessara.org" CACHE STRING "The program's home page, named in its metainfo")
set(dist ${PROJECT_SOURCE_DIR}/dist)

install(TARGETS tessara tessara-ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${dist}/${TESSARA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/tessara.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(${dist}/${TESSARA_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/dist/${TESSARA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dist/${TESSARA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

foreach(page tessara.1 tessara-ctl.1)
    configure_file(${dist}/man/${page} ${PROJECT_BINARY_DIR}/dist/man/${page} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/dist/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessara)
set(TESSARA_PACKAGE_CONTACT "Tessara developers <tessara@tessara.org>" CACHE STRING
    "Who answers for the package: its Maintainer field")
set(CPACK_PACKAGE_CONTACT "${TESSARA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSARA_HOMEPAGE}")
# The dependencies come from the libraries the binaries link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
