# Installation the way Linux desktops expect it, and the Debian package.
#
#   <prefix>/libexec/ostraview/ostraview   the program; OstraImage.so and icon/*.ico beside it
#   <prefix>/bin/ostraview                 a link to it
#   <prefix>/share/applications/           the desktop entry
#   <prefix>/share/metainfo/               the AppStream component
#   <prefix>/share/icons/hicolor/          the application icon and the file-type icons
set(OSTRA_APP_ID net.corvozip.ostraview)
# Not below lib/: the codec library is the program's own, not one for the dynamic linker (and a
# package with a library below lib/ gets ldconfig scripts that keep it listed after removal).
set(OSTRA_PROGRAM_DIR libexec/ostraview)

# Icons are rendered from data/icons at build time; without the tools the build goes on without
# them (the window falls back to the icon compiled into the program).
find_program(OSTRA_RSVG rsvg-convert)
find_program(OSTRA_MAGICK convert)
set(OSTRA_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
if(OSTRA_RSVG AND OSTRA_MAGICK)
  add_custom_command(
    OUTPUT ${OSTRA_ICON_DIR}/icons.stamp
    COMMAND sh ${CMAKE_SOURCE_DIR}/tools/make-icons.sh ${CMAKE_SOURCE_DIR}/data/icons ${OSTRA_ICON_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${OSTRA_ICON_DIR}/icon ${CMAKE_BINARY_DIR}/bin/icon
    COMMAND ${CMAKE_COMMAND} -E touch ${OSTRA_ICON_DIR}/icons.stamp
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-icons.sh ${CMAKE_SOURCE_DIR}/data/icons/${OSTRA_APP_ID}.svg
            ${CMAKE_SOURCE_DIR}/data/icons/file-type.svg.in
    COMMENT "Rendering the icons")
  add_custom_target(ostra_icons ALL DEPENDS ${OSTRA_ICON_DIR}/icons.stamp)
  install(DIRECTORY ${OSTRA_ICON_DIR}/hicolor DESTINATION share/icons)
  install(DIRECTORY ${OSTRA_ICON_DIR}/icon DESTINATION ${OSTRA_PROGRAM_DIR})
else()
  message(STATUS "rsvg-convert or ImageMagick missing: icons are not rendered")
  install(FILES data/icons/${OSTRA_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
endif()

install(TARGETS ostraview RUNTIME DESTINATION ${OSTRA_PROGRAM_DIR})
# Copied as built: the signature covers the library's bytes.
install(FILES $<TARGET_FILE:OstraImage> DESTINATION ${OSTRA_PROGRAM_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${OSTRA_PROGRAM_DIR}/ostraview \"\${bin}/ostraview\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/ostraview -> ../${OSTRA_PROGRAM_DIR}/ostraview\")")
install(FILES data/${OSTRA_APP_ID}.desktop DESTINATION share/applications)
install(FILES data/${OSTRA_APP_ID}.metainfo.xml DESTINATION share/metainfo)

set(CPACK_PACKAGE_NAME ostraview)
set(CPACK_PACKAGE_VENDOR Corvozip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ostra看图: a fast picture viewer with a Chinese interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvozip <ostraview@corvozip.net>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window icon and the interface's own pictures are SVG; xdg-utils opens web links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# A package of a development build would trust the repository's key: cpack refuses it.
set(CPACK_OSTRA_DEVELOPMENT_BUILD ${OSTRA_DEVELOPMENT_BUILD})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/OstraCPackCheck.cmake)
include(CPack)

if(OSTRA_BUILD_TESTS)
  enable_testing()
  add_test(NAME install_check COMMAND sh ${CMAKE_SOURCE_DIR}/tools/check-install.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_check PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  if(OSTRA_DEVELOPMENT_BUILD)
    # cpack stops before packaging a build that trusts the repository's key.
    add_test(NAME package_refuses_development_key COMMAND ${CMAKE_CPACK_COMMAND} -G DEB
             --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(package_refuses_development_key PROPERTIES
        PASS_REGULAR_EXPRESSION "development key from the repository" TIMEOUT 60
        ENVIRONMENT "OSTRA_PACKAGE_DEVELOPMENT_BUILD=0")
  endif()
endif()
