# Man pages and the Debian package of both programs.
#   cmake --build <tree> && cpack -G DEB --config <tree>/CPackConfig.cmake
# (./run package does this in the release tree). The package's dependencies on
# shared libraries are found by dpkg-shlibdeps; only what is not a linked
# library is named here.

# Man pages, gzip-compressed as Debian installs them; the version is the
# project's.
set(GRIVLET_VERSION ${PROJECT_VERSION})
set(man_out "")
foreach(page grivlet-cli grivlet)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND man_out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(grivlet-man ALL DEPENDS ${man_out})
install(FILES ${CMAKE_BINARY_DIR}/man/grivlet-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET grivlet-app)
  install(FILES ${CMAKE_BINARY_DIR}/man/grivlet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# A stand-in address until the project names its maintainer.
set(GRIVLET_PACKAGE_MAINTAINER "Grivlet developers <grivlet@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grivlet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Grivlet")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of Japanese digital map data sets into shapefiles")
set(CPACK_PACKAGE_DESCRIPTION
  "Grivlet converts the published digital map data sets of Japanese public agencies and map publishers, as delivered on disc or in a folder, into shapefiles, ASCII grids and georeferenced TIFF images. It offers a desktop program (grivlet, Qt 6) and a batch program for scripts and servers (grivlet-cli), with an HTML manual.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRIVLET_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, so not found by dpkg-shlibdeps: the desktop opener (xdg-open, for
# the manual and the error log), the Japanese font of the windows and Qt's own
# texts in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
