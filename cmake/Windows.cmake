# SPDX-License-Identifier: MIT
#
# The program on Windows: a program of the Windows subsystem with its icon
# and version resource, installed into one folder with the runtime it needs,
# and packed by CPack into an NSIS installer and a portable .zip
# (`cmake --build <dir> --target package`). tools/windows.sh builds it with
# MinGW-w64 against a Qt for Windows built from Debian's source.

set(NASOBENIE_PRODUCT_NAME "Písomné násobenie")
set(NASOBENIE_WINDOW_TITLE "Písomné násobenie v pozičných sústavách")
set(NASOBENIE_PUBLISHER "Nasobenie developers")

# The console a command line was typed in, and the shipped face.
target_sources(nasobenie PRIVATE ${PROJECT_SOURCE_DIR}/program/windowsstart.cpp)
# No console window opens with the program.
set_target_properties(nasobenie PROPERTIES WIN32_EXECUTABLE ON)

# The icon, packed from the PNGs rendered from resources/icon.svg, and the
# version resource that Explorer's properties and the list of installed
# programs read.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(NASOBENIE_ICO ${PROJECT_BINARY_DIR}/nasobenie.ico)
set(NASOBENIE_ICO_IMAGES)
foreach(size IN ITEMS 16 32 48 64 128 256)
    list(APPEND NASOBENIE_ICO_IMAGES ${PROJECT_SOURCE_DIR}/resources/icons/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${NASOBENIE_ICO}
                   COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make-ico.py ${NASOBENIE_ICO}
                           ${NASOBENIE_ICO_IMAGES}
                   DEPENDS ${PROJECT_SOURCE_DIR}/tools/make-ico.py ${NASOBENIE_ICO_IMAGES} VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/resources/nasobenie.rc.in ${PROJECT_BINARY_DIR}/nasobenie.rc @ONLY)
target_sources(nasobenie PRIVATE ${PROJECT_BINARY_DIR}/nasobenie.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/nasobenie.rc PROPERTIES OBJECT_DEPENDS ${NASOBENIE_ICO})

# What goes beside nasobenie.exe: the MinGW runtime, Qt's libraries, the
# windows platform plugin and the Windows styles, nothing more; stripped, for
# Debian's MinGW runtime and Qt carry their debugging symbols.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE NASOBENIE_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE NASOBENIE_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(NASOBENIE_LIBWINPTHREAD libwinpthread-1.dll
          PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
foreach(dll IN ITEMS NASOBENIE_LIBSTDCXX NASOBENIE_LIBGCC)
    if(NOT IS_ABSOLUTE "${${dll}}" OR NOT EXISTS "${${dll}}")
        message(FATAL_ERROR "The MinGW runtime ${${dll}} is not found (g++-mingw-w64-x86-64-posix)")
    endif()
endforeach()

set(NASOBENIE_RUNTIME_DIR ${PROJECT_BINARY_DIR}/windows-runtime)
# nasobenie_runtime(<folder> <file or imported target>...): a stripped copy
# of each under windows-runtime/<folder>, installed under <folder>.
function(nasobenie_runtime folder)
    foreach(item IN LISTS ARGN)
        if(TARGET ${item})
            get_target_property(location ${item} IMPORTED_LOCATION_RELEASE)
        else()
            set(location ${item})
        endif()
        get_filename_component(name ${location} NAME)
        cmake_path(APPEND NASOBENIE_RUNTIME_DIR ${folder} OUTPUT_VARIABLE directory)
        cmake_path(NORMAL_PATH directory)
        cmake_path(APPEND directory ${name} OUTPUT_VARIABLE output)
        add_custom_command(OUTPUT ${output}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
                           COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${output} ${location}
                           DEPENDS ${location} VERBATIM)
        install(FILES ${output} DESTINATION ${folder})
        set_property(GLOBAL APPEND PROPERTY NASOBENIE_RUNTIME_FILES ${output})
    endforeach()
endfunction()

nasobenie_runtime(. ${NASOBENIE_LIBSTDCXX} ${NASOBENIE_LIBGCC} ${NASOBENIE_LIBWINPTHREAD}
                  Qt6::Core Qt6::Gui Qt6::Widgets)
nasobenie_runtime(platforms Qt6::QWindowsIntegrationPlugin)
nasobenie_runtime(styles Qt6::QWindowsVistaStylePlugin)
get_property(NASOBENIE_RUNTIME_FILES GLOBAL PROPERTY NASOBENIE_RUNTIME_FILES)
add_custom_target(windows_runtime ALL DEPENDS ${NASOBENIE_RUNTIME_FILES})

# The face the fixed layout was measured with, which Windows does not have:
# Debian's Liberation Sans with its licence, loaded by the program from the
# fonts folder beside it.
set(NASOBENIE_LIBERATION_DIR /usr/share/fonts/truetype/liberation2)
set(NASOBENIE_FONTS ${NASOBENIE_LIBERATION_DIR}/LiberationSans-Regular.ttf
                    ${NASOBENIE_LIBERATION_DIR}/LiberationSans-Bold.ttf)
foreach(font IN LISTS NASOBENIE_FONTS)
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${font} is not found (Debian package fonts-liberation2)")
    endif()
endforeach()
install(FILES ${NASOBENIE_FONTS} DESTINATION fonts)
install(FILES /usr/share/doc/fonts-liberation2/copyright DESTINATION fonts RENAME LICENSE.txt)

# Qt's own texts in Slovak, which the Qt built here does not carry: Debian's
# catalogue (a .qm is the same on every platform), in the translations folder
# beside the program, where it looks first
# (Debian's qt6-translations-l10n)
find_file(NASOBENIE_QTBASE_SK qtbase_sk.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${NASOBENIE_QTBASE_SK} DESTINATION translations)

install(TARGETS nasobenie RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The installer: 64-bit, for every user of the machine under Program Files,
# a Start menu shortcut with the program's icon, an entry in the list of
# installed programs, and an uninstaller that removes all of it. /S installs
# and uninstalls without a question. The same files go into a .zip that runs
# from wherever it is unpacked.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${NASOBENIE_PUBLISHER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${NASOBENIE_WINDOW_TITLE}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${NASOBENIE_PRODUCT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME})
set(CPACK_PACKAGE_EXECUTABLES ${PROJECT_NAME} "${NASOBENIE_PRODUCT_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -INPUTCHARSET UTF8)
# makensis makes a 32-bit installer unless told, which a 64-bit-only
# Windows (or Wine prefix) cannot run.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_PACKAGE_NAME "${NASOBENIE_PRODUCT_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${NASOBENIE_PRODUCT_NAME}")
set(CPACK_NSIS_INSTALLED_ICON_NAME ${PROJECT_NAME}.exe)
set(CPACK_NSIS_MUI_ICON ${NASOBENIE_ICO})
set(CPACK_NSIS_MUI_UNIICON ${NASOBENIE_ICO})
set(CPACK_NSIS_CONTACT "nasobenie@users.noreply.github.com")
set(CPACK_NSIS_URL_INFO_ABOUT "https://github.com/nasobenie/nasobenie")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)

include(CPack)
