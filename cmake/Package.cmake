# The Debian package for counter PCs (scripts/release.sh, or cpack -G DEB in a release build
# folder): the program in /usr/lib/zelvo, root's and read-only, and /usr/bin/zelvo, which starts
# the user's own copy in ~/.local/share/zelvo, made from it (packaging/zelvo.in). Library
# dependencies come from dpkg-shlibdeps; the Qt plugins the program loads at run time and the
# libraries it opens on demand are named by hand, as no linker records them.
# Installing and packaging need the program only, not every test program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZELVO_PACKAGE_VERSION ${PROJECT_VERSION})
if(NOT ZELVO_VERSION_WORD STREQUAL "")
  string(APPEND ZELVO_PACKAGE_VERSION "+${ZELVO_VERSION_WORD}")
endif()
string(TIMESTAMP ZELVO_PACKAGE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ZELVO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(zelvo_packaging ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${zelvo_packaging})
configure_file(packaging/zelvo.in ${zelvo_packaging}/zelvo @ONLY)
configure_file(packaging/example.zelvo.Zelvo.metainfo.xml.in
  ${zelvo_packaging}/example.zelvo.Zelvo.metainfo.xml @ONLY)
configure_file(packaging/changelog.in ${zelvo_packaging}/changelog @ONLY)
# Compressed as Debian wants them: the most, and without a name or time in the header.
foreach(file changelog zelvo.1)
  get_filename_component(zelvo_name ${file} NAME)
  if(EXISTS ${zelvo_packaging}/${file})
    set(zelvo_source ${zelvo_packaging}/${file})
  else()
    set(zelvo_source ${PROJECT_SOURCE_DIR}/packaging/${file})
  endif()
  execute_process(COMMAND gzip -9 -n -c ${zelvo_source}
    OUTPUT_FILE ${zelvo_packaging}/${zelvo_name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(TARGETS zelvo RUNTIME DESTINATION usr/lib/zelvo)
install(PROGRAMS ${zelvo_packaging}/zelvo DESTINATION usr/bin)
install(FILES packaging/copyright ${zelvo_packaging}/changelog.gz DESTINATION usr/share/doc/zelvo)
install(FILES ${zelvo_packaging}/zelvo.1.gz DESTINATION usr/share/man/man1)
install(FILES packaging/example.zelvo.Zelvo.desktop DESTINATION usr/share/applications)
install(FILES packaging/zelvo.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
install(FILES ${zelvo_packaging}/example.zelvo.Zelvo.metainfo.xml DESTINATION usr/share/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvo)
set(CPACK_PACKAGE_VERSION ${ZELVO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Zelvo)
set(CPACK_PACKAGE_CONTACT "Zelvo <support@zelvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "counter program for WiFi hotspot tickets")
set(CPACK_PACKAGE_DESCRIPTION "Zelvo sells and checks time-limited WiFi hotspot tickets at a counter:
an operator logs in, buys tickets on large touch buttons, prints them, and
checks or cancels a ticket by its code. Each user of the computer runs a copy
of their own, which updates itself, in ~/.local/share/zelvo.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelvo.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl, libcups, libsqlite3, libzip, libqrencode, libxlsxwriter and libcrypto (with libssl, in
# libssl3) are opened when first needed, not linked, so dpkg-shlibdeps does not see them; nor
# libsecret, which QtKeychain opens to reach the Secret Service.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libcurl4, libcups2, libsqlite3-0, libzip4, libqrencode4, libxlsxwriter4, libssl3, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
# A development build trusts the development key, whose private half is in the repository: it
# never becomes a package.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageRefusesDevelopment.cmake)
set(CPACK_ZELVO_RELEASE ${ZELVO_RELEASE})
include(CPack)
