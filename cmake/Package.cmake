# The Debian package for counter PCs (cpack -G DEB in the build folder, or scripts/release.sh):
# the program in /opt/zelvo, a folder the package gives to the group "zelvo" (postinst), because
# the program keeps its database there and updates itself in place; /usr/bin/zelvo points to it.
# Library dependencies come from dpkg-shlibdeps; the Qt plugins the program loads at run time are
# named by hand, as no linker records them.
# Installing and packaging need the program only, not every test program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS zelvo RUNTIME DESTINATION opt/zelvo)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
file(CREATE_LINK /opt/zelvo/zelvo ${PROJECT_BINARY_DIR}/packaging/zelvo SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/packaging/zelvo DESTINATION usr/bin)
install(FILES packaging/example.zelvo.Zelvo.desktop DESTINATION usr/share/applications)
install(FILES packaging/zelvo.svg DESTINATION usr/share/icons/hicolor/scalable/apps)

set(ZELVO_PACKAGE_VERSION ${PROJECT_VERSION})
if(NOT ZELVO_VERSION_WORD STREQUAL "")
  string(APPEND ZELVO_PACKAGE_VERSION "+${ZELVO_VERSION_WORD}")
endif()
string(TIMESTAMP ZELVO_PACKAGE_DATE "%Y-%m-%d" UTC)
configure_file(packaging/example.zelvo.Zelvo.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/packaging/example.zelvo.Zelvo.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/example.zelvo.Zelvo.metainfo.xml DESTINATION usr/share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvo)
set(CPACK_PACKAGE_VERSION ${ZELVO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Zelvo)
set(CPACK_PACKAGE_CONTACT "Zelvo <support@zelvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "counter program for WiFi hotspot tickets")
set(CPACK_PACKAGE_DESCRIPTION "Zelvo sells and checks time-limited WiFi hotspot tickets at a counter:
an operator logs in, buys tickets on large touch buttons, prints them, and checks
or cancels a ticket by its code. Operators are members of the group zelvo.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl, libssl, libcups, libsqlite3, libzip, libqrencode and libxlsxwriter are opened when first
# needed, not linked, so dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "adduser, qt6-qpa-plugins, libcurl4, libssl3, libcups2, libsqlite3-0, libzip4, libqrencode4, libxlsxwriter4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
include(CPack)
