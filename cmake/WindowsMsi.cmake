# SPDX-License-Identifier: MIT
#
# CPack's External generator runs this once it has staged the install into
# CPACK_TEMPORARY_DIRECTORY: the Windows Installer package of exactly those
# files (cmake/WindowsInstaller.cmake sets the CPACK_NASOBENIE_ values).

set(msi ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
execute_process(COMMAND ${CPACK_NASOBENIE_MAKE_MSI} ${msi} ${CPACK_TEMPORARY_DIRECTORY}
                        --name ${CPACK_NASOBENIE_PRODUCT_NAME} --version ${CPACK_PACKAGE_VERSION}
                        --manufacturer ${CPACK_PACKAGE_VENDOR}
                        --description ${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
                        --upgrade-code ${CPACK_NASOBENIE_MSI_UPGRADE_CODE}
                        --icon ${CPACK_NASOBENIE_ICON} --program ${CPACK_NASOBENIE_PROGRAM}
                        --key ${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}
                        --other-key ${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}
                        --other-uninstaller ${CPACK_NSIS_UNINSTALL_NAME}.exe
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
