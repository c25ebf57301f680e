# SPDX-License-Identifier: MIT
#
# Installation in the standard places under any prefix, and a Debian package
# built from the same rules by CPack (`cmake --build <dir> --target package`).

include(GNUInstallDirs)

set(NASOBENIE_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS nasobenie RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${NASOBENIE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/${NASOBENIE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${NASOBENIE_APP_ID}.svg)
foreach(size IN LISTS NASOBENIE_ICON_SIZES)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${NASOBENIE_APP_ID}.png)
endforeach()
# Debian keeps the licence and the changelog of every package in its
# documentation folder.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}
        RENAME copyright)

# The manual page (its version filled in) and the changelog, compressed as
# Debian wants them: gzip -9 without a name or a time stamp in the header.
configure_file(${PROJECT_SOURCE_DIR}/docs/nasobenie.1.in ${PROJECT_BINARY_DIR}/nasobenie.1 @ONLY)
set(NASOBENIE_GZIPPED)
foreach(source IN ITEMS ${PROJECT_BINARY_DIR}/nasobenie.1 ${PROJECT_SOURCE_DIR}/docs/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
                       COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${source} ${PROJECT_BINARY_DIR}/${name}.gz
                       DEPENDS ${source} VERBATIM)
    list(APPEND NASOBENIE_GZIPPED ${PROJECT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${NASOBENIE_GZIPPED})
install(FILES ${PROJECT_BINARY_DIR}/nasobenie.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})

# A stripped install (the package's) also drops the compiler's version notes,
# which nothing reads.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/nasobenie\")
endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nasobenie developers")
set(CPACK_PACKAGE_CONTACT "Nasobenie developers <nasobenie@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill in written long multiplication in bases 2 to 10 (Slovak)")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop drill in written long multiplication of two three-digit numbers\n"
    "for beginners, with its whole interface in Slovak. The learner picks a\n"
    "numeral system from base 2 to base 10 and writes the partial products and\n"
    "their sum digit by digit. Every digit is checked at once.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/nasobenie/nasobenie")
# The Qt and C++ libraries come from the program's own links; the platform
# plugin, the face the fixed layout was measured with and Qt's Slovak texts
# are loaded at run time, so no link reveals them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, qt6-translations-l10n")
# On a Wayland desktop the program then runs natively rather than through
# XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
