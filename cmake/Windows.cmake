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
set(NASOBENIE_COPYRIGHT "© The Písomné násobenie contributors, MIT License")

# The console a command line was typed in, and the shipped face.
target_sources(nasobenie PRIVATE ${PROJECT_SOURCE_DIR}/program/windowsstart.cpp)
# No console window opens with the program.
set_target_properties(nasobenie PROPERTIES WIN32_EXECUTABLE ON)

# The icon, packed from the PNGs rendered from resources/icon.svg, the
# version resource that Explorer's properties and the list of installed
# programs read, and the manifest (resources/nasobenie.manifest.in).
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
set(NASOBENIE_MANIFEST ${PROJECT_BINARY_DIR}/nasobenie.manifest)
configure_file(${PROJECT_SOURCE_DIR}/resources/nasobenie.manifest.in ${NASOBENIE_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/nasobenie.rc.in ${PROJECT_BINARY_DIR}/nasobenie.rc @ONLY)
target_sources(nasobenie PRIVATE ${PROJECT_BINARY_DIR}/nasobenie.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/nasobenie.rc PROPERTIES OBJECT_DEPENDS
                                                                          "${NASOBENIE_ICO};${NASOBENIE_MANIFEST}")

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

# The installer, the portable .zip and the Windows Installer package, all
# from the install rules above.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
