#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Makes the Windows Installer package of a folder's files with wixl
(Debian's msitools):

    tools/make-msi.py OUTPUT.msi FOLDER --name NAME --version X.Y.Z
        --manufacturer NAME --description TEXT --upgrade-code GUID
        --icon FILE.ico --program FILE.exe --key KEY

Every file under FOLDER is installed for every user of the machine into
Program Files\\NAME, in the same folders; the Start menu gets a folder NAME
with a shortcut NAME to the program; the list of installed programs shows
NAME with its version, manufacturer, icon and folder; HKLM\Software\KEY
keeps the folder. The upgrade code
stays the same in every version of the program: a newer package replaces an
installed older one, and an older package refuses to replace a newer one.
`msiexec /i OUTPUT.msi /qn` installs without a question, `msiexec /x
OUTPUT.msi /qn` uninstalls. The source of the package is written beside it
(OUTPUT.wxs).

cmake/WindowsMsi.cmake runs this on the files CPack stages from the install
rules, the same files the NSIS installer and the .zip have.
"""

import argparse
import os
import re
import subprocess
import sys
import uuid
from xml.etree import ElementTree as ET

# Slovak: the database's strings (the product's name, the Start menu's
# folder) in Windows' Central European code page, which holds every Slovak
# letter.
LANGUAGE = "1051"
CODEPAGE = "1250"


def identifier(kind, relative):
    """An identifier Windows Installer accepts: letters, digits, _ and ."""
    return kind + "_" + re.sub(r"[^A-Za-z0-9_.]", "_", relative)[:60]


def wxs(folder, options, base):
    """The package's source, its files named from the folder base, as wixl
    wants them."""
    upgrade = uuid.UUID(options.upgrade_code)
    wix = ET.Element("Wix", xmlns="http://schemas.microsoft.com/wix/2006/wi")
    product = ET.SubElement(wix, "Product", {
        # One product code for each version, the same in every build of it.
        "Id": str(uuid.uuid5(upgrade, "product " + options.version)).upper(),
        "Name": options.name, "Version": options.version, "Manufacturer": options.manufacturer,
        "UpgradeCode": str(upgrade).upper(), "Language": LANGUAGE, "Codepage": CODEPAGE,
    })
    ET.SubElement(product, "Package", {
        "InstallerVersion": "500", "Compressed": "yes", "InstallScope": "perMachine",
        "Description": options.description, "Manufacturer": options.manufacturer,
        "Languages": LANGUAGE, "SummaryCodepage": CODEPAGE,
    })
    ET.SubElement(product, "MajorUpgrade", {
        "DowngradeErrorMessage": f"Novšia verzia programu {options.name} je už nainštalovaná.",
    })
    ET.SubElement(product, "Media", {"Id": "1", "Cabinet": "files.cab", "EmbedCab": "yes"})
    icon = os.path.basename(options.program) + ".ico"
    ET.SubElement(product, "Icon", {"Id": icon, "SourceFile": os.path.relpath(options.icon, base)})
    for name, value in (("ARPPRODUCTICON", icon), ("ARPNOMODIFY", "1"), ("ARPNOREPAIR", "1")):
        ET.SubElement(product, "Property", {"Id": name, "Value": value})
    # The folder the program went to, for the list of installed programs.
    ET.SubElement(product, "CustomAction", {"Id": "SetInstallLocation", "Property": "ARPINSTALLLOCATION",
                                            "Value": "[INSTALLDIR]", "Execute": "immediate"})
    sequence = ET.SubElement(product, "InstallExecuteSequence")
    ET.SubElement(sequence, "Custom", {"Action": "SetInstallLocation", "Sequence": "1001"})

    # The folder the administrator chose, kept for an upgrade and the
    # removal to find (Wine's Windows Installer, unlike Windows', forgets it),
    # under a key of the program's own that goes with the last value in it.
    remembered = {"Root": "HKLM", "Key": "Software\\" + options.key, "Name": "InstallDir"}
    search = ET.SubElement(product, "Property", {"Id": "INSTALLDIR"})
    ET.SubElement(search, "RegistrySearch", {"Id": "RememberedFolder", "Type": "raw", "Win64": "yes", **remembered})
    target = ET.SubElement(product, "Directory", {"Id": "TARGETDIR", "Name": "SourceDir"})
    program_files = ET.SubElement(target, "Directory", {"Id": "ProgramFiles64Folder"})
    install_dir = ET.SubElement(program_files, "Directory", {"Id": "INSTALLDIR", "Name": options.name})
    menu = ET.SubElement(ET.SubElement(target, "Directory", {"Id": "ProgramMenuFolder"}), "Directory",
                         {"Id": "ProgramMenuDir", "Name": options.name})
    feature = ET.SubElement(product, "Feature", {"Id": "Complete", "Level": "1"})
    # The Start menu's folder and shortcut, the folder their component's key.
    # The shortcut's target is the program's short path: Wine's shell keeps a
    # target only in the ANSI code page, which need not hold every letter of
    # the folder an administrator chose.
    shortcut = ET.SubElement(menu, "Component", {
        "Id": "StartMenu", "Win64": "yes", "Guid": str(uuid.uuid5(upgrade, "start menu")).upper(),
    })
    ET.SubElement(shortcut, "Shortcut", {
        "Id": "StartMenuShortcut", "Name": options.name, "Target": f"[!{identifier('file', options.program)}]",
        "WorkingDirectory": "INSTALLDIR",
    })
    ET.SubElement(shortcut, "RemoveFolder", {"Id": "ProgramMenuDir", "On": "uninstall"})
    ET.SubElement(feature, "ComponentRef", {"Id": "StartMenu"})

    remember = ET.SubElement(install_dir, "Component", {
        "Id": "RememberedFolder", "Win64": "yes", "Guid": str(uuid.uuid5(upgrade, "folder")).upper(),
    })
    ET.SubElement(remember, "RegistryValue", {"Type": "string", "Value": "[INSTALLDIR]", "KeyPath": "yes",
                                              **remembered})
    ET.SubElement(feature, "ComponentRef", {"Id": "RememberedFolder"})
    directories = {"": install_dir}
    found_program = False
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        parent = os.path.relpath(dirpath, folder).replace(os.sep, "/")
        parent = "" if parent == "." else parent
        for name in dirnames:
            relative = f"{parent}/{name}".lstrip("/")
            directories[relative] = ET.SubElement(directories[parent], "Directory",
                                                  {"Id": identifier("dir", relative), "Name": name})
        for name in sorted(filenames):
            relative = f"{parent}/{name}".lstrip("/")
            # A component for each file, its code the same in every version:
            # Windows Installer counts a file by its component.
            component = ET.SubElement(directories[parent], "Component", {
                "Id": identifier("component", relative), "Win64": "yes",
                "Guid": str(uuid.uuid5(upgrade, "file " + relative.lower())).upper(),
            })
            ET.SubElement(component, "File", {"Id": identifier("file", relative), "KeyPath": "yes",
                                              "Source": os.path.relpath(os.path.join(dirpath, name), base)})
            ET.SubElement(feature, "ComponentRef", {"Id": component.get("Id")})
            found_program = found_program or relative == options.program
    if not found_program:
        raise SystemExit(f"{folder}: no {options.program}")
    ET.indent(wix)
    return ET.tostring(wix, encoding="unicode", xml_declaration=True) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output")
    parser.add_argument("folder")
    for name in ("name", "version", "manufacturer", "description", "upgrade-code", "icon", "program", "key"):
        parser.add_argument("--" + name, required=True)
    options = parser.parse_args()
    source = os.path.splitext(options.output)[0] + ".wxs"
    with open(source, "w", encoding="utf-8") as out:
        out.write(wxs(os.path.abspath(options.folder), options, os.path.dirname(os.path.abspath(source))))
    subprocess.run(["wixl", "--arch", "x64", "--output", options.output, source], check=True)


if __name__ == "__main__":
    sys.exit(main())
