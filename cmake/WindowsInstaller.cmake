# SPDX-License-Identifier: MIT
#
# The packages for Windows, each made by CPack from the same install rules
# (cmake/Windows.cmake), so that a file added there is in every one of them:
#
#   cpack -G NSIS      nasobenie-<version>-win64.exe, the installer a teacher
#                      runs (/S installs and uninstalls without a question)
#   cpack -G ZIP       nasobenie-<version>-win64.zip, which runs from
#                      wherever it is unpacked
#   cpack -G External  nasobenie-<version>-win64.msi, the Windows Installer
#                      package a school's administrator rolls out (Group
#                      Policy, Intune), made by wixl (tools/make-msi.py)
#
# Both installers install for every user of the machine under Program
# Files, give a Start menu shortcut and an entry in the list of installed
# programs, and leave nothing behind when uninstalled.
#
# Both may meet on one machine: a teacher installed the program by hand,
# the administrator rolls out the Windows Installer package. The package is
# the administrator's, managed and updated by the tools that rolled it out,
# so the installer never replaces it: it refuses, names it and says how to
# remove it. The package removes an installation of the installer before it
# installs, so that a rollout ends with one installation on every machine.

set(CPACK_GENERATOR NSIS ZIP External)
# The values below reach CPack as they are written, quotes and backslashes
# of the NSIS lines in them too.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${NASOBENIE_PUBLISHER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${NASOBENIE_WINDOW_TITLE}")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${NASOBENIE_PRODUCT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# The installer, and its uninstaller, which describes itself: the texts of
# its version resource are changed as makensis writes it (it would carry
# the installer's), in the room the installer's comment leaves.
set(NASOBENIE_INSTALLER_DESCRIPTION "Inštalátor programu ${NASOBENIE_PRODUCT_NAME}")
set(NASOBENIE_INSTALLER_COMMENTS "Nainštaluje program ${NASOBENIE_PRODUCT_NAME} pre všetkých používateľov počítača.")
set(NASOBENIE_UNINSTALLER_DESCRIPTION "Odinštalátor programu ${NASOBENIE_PRODUCT_NAME}")
set(NASOBENIE_UNINSTALLER_COMMENTS "Odstráni program ${NASOBENIE_PRODUCT_NAME} z počítača.")
set(NASOBENIE_UNINSTALLER_TEXTS ${PROJECT_BINARY_DIR}/uninstaller-version-texts.txt)
file(WRITE ${NASOBENIE_UNINSTALLER_TEXTS} "FileDescription=${NASOBENIE_UNINSTALLER_DESCRIPTION}\n"
                                          "Comments=${NASOBENIE_UNINSTALLER_COMMENTS}\n")
# The upgrade code of the Windows Installer package: the same in every
# version, so that a newer package replaces an older one; the installer
# finds the package by it.
set(NASOBENIE_MSI_UPGRADE_CODE 241b320c-9686-4561-9df0-81e8560602d5)
# Over the package, the installer stops before anything is installed: at
# its start, or in a silent install, where there is no window, as it
# begins to install. Silent, it ends with Windows Installer's own code for
# another version of the product installed (1638) and writes the message
# to its standard error, where a deployment tool logs it.
set(NASOBENIE_OVER_PACKAGE_MESSAGE "Program ${NASOBENIE_PRODUCT_NAME} je na tomto počítači už nainštalovaný \
balíkom Windows Installer (súbor .msi), ktorý spravuje správca počítača. Tento inštalátor ho nenahradí. Ak ho \
chcete nahradiť, odinštalujte ho najprv v zozname nainštalovaných programov alebo príkazom msiexec /x $1 a potom \
spustite tento inštalátor znova.")
set(NASOBENIE_NSIS_OVER_PACKAGE [=[
Function NasobenieOverPackage
  System::Call 'msi::MsiEnumRelatedProductsW(w "{@NASOBENIE_MSI_UPGRADE_CODE@}", i 0, i 0, w .r1) i .r0'
  StrCmp $0 0 0 none
  MessageBox MB_OK|MB_ICONSTOP "@NASOBENIE_OVER_PACKAGE_MESSAGE@" /SD IDOK
  IfSilent 0 refused
    StrCpy $3 "@NASOBENIE_OVER_PACKAGE_MESSAGE@$\r$\n"
    System::Call 'kernel32::GetStdHandle(i -12) p .r2'
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r3, i -1, p 0, i 0, p 0, p 0) i .r4'
    System::Alloc $4
    Pop $5
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r3, i -1, p r5, i r4, p 0, p 0)'
    IntOp $4 $4 - 1
    System::Call 'kernel32::WriteFile(p r2, p r5, i r4, *i 0, p 0)'
    System::Free $5
  refused:
  RMDir $INSTDIR
  SetErrorLevel 1638
  Quit
  none:
FunctionEnd
!define MUI_CUSTOMFUNCTION_GUIINIT NasobenieOverPackage
!uninstfinalize '"@Python3_EXECUTABLE@" "@PROJECT_SOURCE_DIR@/tools/version-text.py" "%1" --texts "@NASOBENIE_UNINSTALLER_TEXTS@"']=])
string(CONFIGURE "${NASOBENIE_NSIS_OVER_PACKAGE}" NASOBENIE_NSIS_OVER_PACKAGE @ONLY)
set(NASOBENIE_UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PROJECT_NAME}")
# The Start menu's folder is $STARTMENU_FOLDER to the installer, $MUI_TEMP
# to the uninstaller.
set(NASOBENIE_SHORTCUT "$SMPROGRAMS\\$STARTMENU_FOLDER\\${NASOBENIE_PRODUCT_NAME}.lnk")
string(REPLACE "$STARTMENU_FOLDER" "$MUI_TEMP" NASOBENIE_UNINSTALLED_SHORTCUT "${NASOBENIE_SHORTCUT}")
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -INPUTCHARSET UTF8)
# makensis makes a 32-bit installer unless told, which a 64-bit-only
# Windows (or Wine prefix) cannot run. The installer carries a version
# resource as the program does: the file's properties, and the prompt that
# asks an administrator to let it run, name it.
#
# The uninstaller leaves nothing: the vendor's key goes once the program's
# key in it has gone, and so does the copy of itself that the uninstaller
# runs from in the temporary folder (so that it can delete its own file in
# the program's folder), which Windows would delete only at the next start.
# A batch file beside the copy deletes it, and then itself, as soon as the
# copy has ended; it names the copy's folder by its own name, so that its
# text holds no letter a console's code page might lack. Its command
# processor runs detached, without a console: no window opens.
set(NASOBENIE_NSIS_DELETE_COPY [=[
  StrCmp $EXEDIR $INSTDIR done
  FileOpen $0 "$EXEDIR.cmd" w
  FileWrite $0 '@echo off$\r$\nset n=0$\r$\n:again$\r$\n'
  FileWrite $0 'del "%~dp0%~n0\$EXEFILE" >nul 2>&1$\r$\nrd "%~dp0%~n0" >nul 2>&1$\r$\n'
  FileWrite $0 'set /a n+=1$\r$\nif exist "%~dp0%~n0\" if %n% lss 100000 goto again$\r$\ndel "%~f0"$\r$\n'
  FileClose $0
  System::Alloc 104
  Pop $1
  System::Call '*$1(i 104)'
  System::Alloc 24
  Pop $2
  StrCpy $3 '"$SYSDIR\cmd.exe" /c "$EXEDIR.cmd"'
  System::Call 'kernel32::CreateProcessW(p 0, w r3, p 0, p 0, i 0, i 8, p 0, w "$TEMP", p r1, p r2) i .r0'
  System::Call '*$2(p .r4, p .r5)'
  System::Call 'kernel32::CloseHandle(p r4)'
  System::Call 'kernel32::CloseHandle(p r5)'
  System::Free $1
  System::Free $2
  done:]=])
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!include FileFunc.nsh
VIProductVersion ${PROJECT_VERSION}.0
VIFileVersion ${PROJECT_VERSION}.0
VIAddVersionKey /LANG=1051 ProductName \"${NASOBENIE_PRODUCT_NAME}\"
VIAddVersionKey /LANG=1051 ProductVersion ${PROJECT_VERSION}
VIAddVersionKey /LANG=1051 FileVersion ${PROJECT_VERSION}
VIAddVersionKey /LANG=1051 CompanyName \"${NASOBENIE_PUBLISHER}\"
VIAddVersionKey /LANG=1051 FileDescription \"${NASOBENIE_INSTALLER_DESCRIPTION}\"
VIAddVersionKey /LANG=1051 LegalCopyright \"${NASOBENIE_COPYRIGHT}\"
VIAddVersionKey /LANG=1051 Comments \"${NASOBENIE_INSTALLER_COMMENTS}\"
${NASOBENIE_NSIS_OVER_PACKAGE}
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX \"Software\\${NASOBENIE_PUBLISHER}\"
${NASOBENIE_NSIS_DELETE_COPY}
FunctionEnd")
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "  Call NasobenieOverPackage")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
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
# The Start menu shortcut. Wine's shell keeps a shortcut's target only in
# the ANSI code page, so that a folder with a letter outside it (C:\Učebňa
# 3.č in an English Windows) leaves a target that does not exist: then the
# target is the program's short path, which every code page holds. Where
# the target fits, it stays as a user reads it.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "  SetOutPath \"$INSTDIR\"
  StrCpy $0 \"$INSTDIR\\${PROJECT_NAME}.exe\"
  System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w r0, i -1, m .r2, i \${NSIS_MAX_STRLEN}, p 0, *i 0 r1)'
  StrCmp $1 0 +2
    GetFullPathName /SHORT $0 $0
  CreateShortCut \"${NASOBENIE_SHORTCUT}\" $0")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete \"${NASOBENIE_UNINSTALLED_SHORTCUT}\"")
# Where the program is and what it takes, for the list of installed programs.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "  WriteRegStr SHCTX \"${NASOBENIE_UNINSTALL_KEY}\" InstallLocation $INSTDIR
  \${GetSize} $INSTDIR /S=0K $0 $1 $2
  WriteRegDWORD SHCTX \"${NASOBENIE_UNINSTALL_KEY}\" EstimatedSize $0")

# The Windows Installer package, from the files CPack stages for it.
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsMsi.cmake)
set(CPACK_NASOBENIE_MSI_UPGRADE_CODE ${NASOBENIE_MSI_UPGRADE_CODE})
set(CPACK_NASOBENIE_MAKE_MSI ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make-msi.py)
set(CPACK_NASOBENIE_ICON ${NASOBENIE_ICO})
set(CPACK_NASOBENIE_PRODUCT_NAME "${NASOBENIE_PRODUCT_NAME}")
set(CPACK_NASOBENIE_PROGRAM ${PROJECT_NAME}.exe)

include(CPack)
