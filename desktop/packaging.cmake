# The Debian package, made by CPack from the install rules: `cpack -G DEB` in the build folder,
# or scripts/package.sh. Its library dependencies are read off the binaries (dpkg-shlibdeps);
# what the program loads without linking it, Qt's platform plugins and a typeface, is named here.
set(KORVANE_PACKAGE_MAINTAINER "The Korvane team <team@korvane.example.org>" CACHE STRING
    "The Debian package's maintainer, a name and an address")

# A Debian package carries its copyright and changelog in its documentation folder.
set(docFolder ${CMAKE_INSTALL_DATADIR}/doc/korvane)
install(FILES copyright DESTINATION ${docFolder})
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND ${KORVANE_GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/changelog >
            ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${docFolder})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvane project")
set(CPACK_PACKAGE_CONTACT ${KORVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "route finder for a city's minibus network")
# Debian's control file wants the description in lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Korvane shows a city's map and finds which minibus (fixed-route taxi) routes"
    "take a passenger from one point of it to another with the least walking, and"
    "where to get on and off. It draws and lists the trips best first, lists the"
    "routes near a point, prints the map with the trips, and comes with korvane-cli,"
    "the same planning without a window. A demo city is included. The interface is"
    "in English or Russian, by the desktop's language.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
# Qt's own translations put its standard buttons and dialogs in the interface's language; without
# them those stay in Qt's English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
