# Run by CPack before it builds the package (CPACK_PRE_BUILD_SCRIPTS in Package.cmake).
if(NOT CPACK_ZELVO_RELEASE)
  message(FATAL_ERROR "zelvo: this is a development build, which trusts the development key whose "
    "private half is in the repository; packages are made from release builds (scripts/release.sh)")
endif()
