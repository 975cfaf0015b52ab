# The Windows program folder: zelvo.exe with the DLLs it loads (Qt, the libraries it opens on
# demand, the compiler's runtime), the Windows platform plugin, Qt's German texts and a qt.conf
# that points Qt at them. The same files go beside the test programs in bin/, so that they run
# under Wine, and into the deploy folder on `cmake --install` (./zelvo.sh windows).

set(zelvo_mingw_root /usr/x86_64-w64-mingw32)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE zelvo_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(zelvo_gcc_dir ${zelvo_libstdcxx} DIRECTORY)

set(zelvo_dlls)
foreach(dll libcrypto-3-x64.dll libssl-3-x64.dll libcurl.dll libsqlite3-0.dll libzip.dll libqrencode.dll
            libqt6keychain.dll libxlsxwriter.dll
            zlib1.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  unset(zelvo_dll CACHE)
  find_file(zelvo_dll ${dll} PATHS ${ZELVO_WINDOWS_PREFIX} ${zelvo_mingw_root} ${zelvo_gcc_dir}
            PATH_SUFFIXES bin lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT zelvo_dll)
    message(FATAL_ERROR "${dll} is not in ${ZELVO_WINDOWS_PREFIX}, ${zelvo_mingw_root} or ${zelvo_gcc_dir}")
  endif()
  list(APPEND zelvo_dlls ${zelvo_dll})
endforeach()
unset(zelvo_dll CACHE)

set(zelvo_qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
                  $<TARGET_FILE:Qt6::PrintSupport>)
# Qt's German texts are the same file on every system: the host's.
find_file(zelvo_qtbase_de qtbase_de.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT zelvo_qtbase_de)
  message(FATAL_ERROR "qtbase_de.qm is missing (Debian package qt6-translations-l10n)")
endif()
set(zelvo_qt_conf ${PROJECT_BINARY_DIR}/qt.conf)
file(WRITE ${zelvo_qt_conf} "[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n")

# The tests run offscreen and use Qt's test library; the program folder has the Windows plugin only.
set(zelvo_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
add_custom_target(zelvo_windows_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zelvo_bin}/plugins/platforms ${zelvo_bin}/translations
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zelvo_dlls} ${zelvo_qt_dlls} $<TARGET_FILE:Qt6::Test>
          ${zelvo_qt_conf} ${zelvo_bin}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
          $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${zelvo_bin}/plugins/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zelvo_qtbase_de} ${zelvo_bin}/translations
  VERBATIM)

install(TARGETS zelvo RUNTIME DESTINATION .)
install(FILES ${zelvo_dlls} ${zelvo_qt_dlls} ${zelvo_qt_conf} DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
install(FILES ${zelvo_qtbase_de} DESTINATION translations)

# The program's icon (scripts/windows/build.sh draws it from packaging/zelvo.svg): Explorer and the
# Start menu show it.
set(ZELVO_WINDOWS_ICON "" CACHE FILEPATH "zelvo.ico for the program's icon resource")
if(ZELVO_WINDOWS_ICON)
  enable_language(RC)
  file(WRITE ${PROJECT_BINARY_DIR}/zelvo.rc "IDI_ICON1 ICON \"${ZELVO_WINDOWS_ICON}\"\n")
  target_sources(zelvo PRIVATE ${PROJECT_BINARY_DIR}/zelvo.rc)
endif()

# The start-up benchmark's baseline (bench/startup), cross-built the same way as the program:
# bench_startup --windows starts both under Wine.
add_executable(startup_bare_window WIN32 ${PROJECT_SOURCE_DIR}/bench/startup/BareWindow.cpp)
target_link_libraries(startup_bare_window PRIVATE Qt6::Widgets)
