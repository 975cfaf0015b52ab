# A release build is compiled and linked with Debian's hardening flags, as Debian's own packages
# are: stack protector, FORTIFY_SOURCE, format checks, relro with immediate binding, and PIE.
find_program(ZELVO_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${ZELVO_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE zelvo_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${zelvo_CPPFLAGS} ${zelvo_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${zelvo_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${zelvo_LDFLAGS}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
