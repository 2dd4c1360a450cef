#!/usr/bin/env python3
"""Writes the WiX source of the per-user MSI from the program folder.

   wxs.py FOLDER VERSION ICON OUT.wxs OUT-Upgrade.idt

Installed for the current user without elevation under %LOCALAPPDATA%\\Programs\\Zel, with a
Start-menu shortcut. The codes follow Windows Installer's rules:
- the upgrade code never changes; the product code is one per version (so a higher version
  is a major upgrade, and the same version rebuilt is the same product);
- one component per file, its GUID derived from the path it installs to, so a file keeps its
  component from version to version; each component in the user's profile has a value under
  HKCU as its key path and every folder made there is removed on uninstall (ICE38, ICE64).
Files the user adds to the folder (the profiles, Settings.ini) belong to no component: the
old version's removal during an upgrade and the uninstall leave them, and the folder with them.
"""
import os
import sys
import uuid
from xml.sax.saxutils import quoteattr

UPGRADE_CODE = uuid.UUID("01f123fd-c4da-47d9-bebb-6a92c1e3b56d")
REGISTRY_KEY = r"Software\Velbrook\Zel\Installed"


def guid(kind, text):
    return str(uuid.uuid5(UPGRADE_CODE, f"{kind}:{text}")).upper()


def ident(prefix, rel):
    """A table key: letters, digits, dots and underscores, at most 72 characters."""
    safe = "".join(c if c.isalnum() or c in "._" else "_" for c in rel)
    key = f"{prefix}_{safe}"
    return key if len(key) <= 72 else f"{prefix}_{guid('key', rel).replace('-', '')}"


def msi_version(version):
    """Windows Installer compares the first three fields (255.255.65535); a fourth is kept."""
    parts = [int(p) for p in version.split(".")]
    if len(parts) < 3 or parts[0] > 255 or parts[1] > 255 or parts[2] > 65535:
        sys.exit(f"wxs.py: {version} is no Windows Installer version (at most 255.255.65535)")
    return ".".join(str(p) for p in parts[:4])


def files_by_folder(root):
    folders = {}
    for here, dirs, files in os.walk(root):
        dirs.sort()
        rel = os.path.relpath(here, root)
        folders[("" if rel == "." else rel.replace(os.sep, "/"))] = sorted(files)
    return folders


def main():
    root, version, icon, out, upgrade_idt = sys.argv[1:6]
    # wixl takes sources relative to the .wxs only.
    here = os.path.dirname(os.path.abspath(out))
    source_root, icon = (os.path.relpath(p, here) for p in (root, icon))
    version = msi_version(version)
    folders = files_by_folder(root)
    lines = []
    add = lines.append
    components = []

    def folder_xml(rel, depth):
        pad = "  " * depth
        items = folders[rel]
        for i, name in enumerate(items):
            path = f"{rel}/{name}" if rel else name
            cid = ident("c", path)
            components.append(cid)
            add(f'{pad}<Component Id="{cid}" Guid="{guid("component", path)}">')
            add(f'{pad}  <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}" Name={quoteattr(path)} Type="integer" Value="1" KeyPath="yes"/>')
            add(f'{pad}  <File Id="{ident("f", path)}" Name={quoteattr(name)} Source={quoteattr(os.path.join(source_root, path))}/>')
            if i == 0:
                add(f'{pad}  <RemoveFolder Id="{ident("rm", rel or "INSTALLDIR")}" On="uninstall"/>')
            add(f"{pad}</Component>")
        for sub in sorted(k for k in folders if k and os.path.dirname(k) == rel):
            if not any(f == sub or f.startswith(sub + "/") for f in folders if folders[f]):
                continue
            add(f'{pad}<Directory Id="{ident("dir", sub)}" Name={quoteattr(os.path.basename(sub))}>')
            folder_xml(sub, depth + 1)
            add(f"{pad}</Directory>")

    folder_xml("", 7)
    body = "\n".join(lines)
    product = guid("product", version)
    wxs = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product}" Name="Zel" Version="{version}" Manufacturer="Velbrook"
           UpgradeCode="{str(UPGRADE_CODE).upper()}" Language="1033" Codepage="1252">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perUser" Manufacturer="Velbrook"
             Description="Zel {version}" Comments="Zel for Velbrook, installed for the current user"/>
    <Upgrade Id="{str(UPGRADE_CODE).upper()}">
      <UpgradeVersion Minimum="0.0.0" IncludeMinimum="yes" Maximum="{version}" IncludeMaximum="yes" Property="ZEL_OLDER"/>
      <UpgradeVersion Minimum="{version}" IncludeMinimum="no" OnlyDetect="yes" Property="ZEL_NEWER"/>
    </Upgrade>
    <Condition Message="A newer version of Zel is already installed.">NOT ZEL_NEWER</Condition>
    <InstallExecuteSequence>
      <RemoveExistingProducts After="InstallValidate"/>
    </InstallExecuteSequence>
    <Media Id="1" Cabinet="zel.cab" EmbedCab="yes"/>
    <Icon Id="zel.ico" SourceFile={quoteattr(icon)}/>
    <Property Id="ARPPRODUCTICON" Value="zel.ico"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPCOMMENTS" Value="Zel for Velbrook"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserPrograms" Name="Programs">
          <Component Id="c_UserPrograms" Guid="{guid("component", "Programs")}">
            <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}" Name="Programs" Type="integer" Value="1" KeyPath="yes"/>
            <RemoveFolder Id="rm_UserPrograms" On="uninstall"/>
          </Component>
          <Directory Id="INSTALLDIR" Name="Zel">
{body}
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Component Id="c_shortcut" Guid="{guid("component", "shortcut")}">
          <Shortcut Id="StartMenuZel" Name="Zel" Description="Zel" Target="[INSTALLDIR]zel.exe"
                    WorkingDirectory="INSTALLDIR" Icon="zel.ico" IconIndex="0"/>
          <RegistryValue Root="HKCU" Key="{REGISTRY_KEY}" Name="shortcut" Type="integer" Value="1" KeyPath="yes"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id="Zel" Title="Zel" Level="1" Absent="disallow">
      <ComponentRef Id="c_UserPrograms"/>
      <ComponentRef Id="c_shortcut"/>
{chr(10).join(f'      <ComponentRef Id="{c}"/>' for c in components)}
    </Feature>
  </Product>
</Wix>
"""
    with open(out, "w", encoding="utf-8") as f:
        f.write(wxs)
    # wixl 0.101 drops IncludeMaximum: the table as meant, imported over its own. The same
    # version rebuilt under another fourth field replaces the one installed.
    code = "{" + str(UPGRADE_CODE).upper() + "}"
    with open(upgrade_idt, "w", encoding="ascii", newline="\r\n") as f:
        f.write("UpgradeCode\tVersionMin\tVersionMax\tLanguage\tAttributes\tRemove\tActionProperty\n")
        f.write("s38\tS20\tS20\tS255\ti4\tS255\ts72\n")
        f.write("Upgrade\tUpgradeCode\tVersionMin\tVersionMax\tLanguage\tAttributes\n")
        # 769: migrate features, minimum and maximum included; 2: only detect, minimum excluded.
        f.write(f"{code}\t0.0.0\t{version}\t\t769\t\tZEL_OLDER\n")
        f.write(f"{code}\t{version}\t\t\t2\t\tZEL_NEWER\n")


if __name__ == "__main__":
    main()
