#!/usr/bin/env python3
"""Checks an MSI's tables against the rules Windows Installer holds a per-user package to
(the ICEs named below), read with msiinfo; with two packages, the rules between versions.

   msi_rules.py check FILE.msi VERSION      one package
   msi_rules.py upgrade OLD.msi NEW.msi     a major upgrade from OLD to NEW
Prints one line per rule checked; exits 1 at the first one broken.
"""
import os
import re
import subprocess
import sys
import tempfile

GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")
USER_PROFILE = {"LocalAppDataFolder", "AppDataFolder", "ProgramMenuFolder", "DesktopFolder", "StartMenuFolder"}
MACHINE = {"ProgramFilesFolder", "ProgramFiles64Folder", "CommonFilesFolder", "CommonFiles64Folder",
           "SystemFolder", "System64Folder", "WindowsFolder", "CommonAppDataFolder"}


def table(msi, name):
    # In a folder of its own: msiinfo writes a table's streams (the icon) beside it.
    with tempfile.TemporaryDirectory() as here:
        text = subprocess.run(["msiinfo", "export", os.path.abspath(msi), name], check=True, capture_output=True,
                              text=True, encoding="utf-8", cwd=here).stdout
    lines = text.replace("\r", "").split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def summary(msi):
    text = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True, text=True).stdout
    return dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)


def ok(condition, what):
    if not condition:
        print(f"BROKEN  {what}")
        sys.exit(1)
    print(f"ok      {what}")


def directories(msi):
    """Directory id -> (parent id, path of names from TARGETDIR)."""
    rows = {r["Directory"]: r for r in table(msi, "Directory")}

    def path(d):
        r = rows[d]
        name = r["DefaultDir"].split(":")[-1].split("|")[-1]
        parent = r["Directory_Parent"]
        return (path(parent) + [d if name == "." else name]) if parent and parent != d else [d]

    return {d: path(d) for d in rows}


def check(msi, version):
    info = summary(msi)
    props = {r["Property"]: r["Value"] for r in table(msi, "Property")}
    ok(int(info["Source"].split()[0]) & 8, "summary: no elevation needed (word count bit 8)")
    ok(info["Template"].startswith("x64;"), f"summary: 64-bit package ({info['Template']})")
    ok(props.get("ALLUSERS", "") == "", "no ALLUSERS: installed for the current user")
    ok(props.get("ProductVersion") == version, f"ProductVersion {props.get('ProductVersion')}")
    ok(props.get("Manufacturer") == "Velbrook" and props.get("ProductName") == "Zel", "name Zel, publisher Velbrook")
    for code in ("ProductCode", "UpgradeCode"):
        ok(GUID.match(props.get(code, "")), f"{code} {props.get(code)} is an upper-case GUID")
    icons = {r["Name"] for r in table(msi, "Icon")}
    ok(props.get("ARPPRODUCTICON") in icons, "Apps & Features icon in the Icon table")

    dirs = directories(msi)
    components = table(msi, "Component")
    registry = {r["Registry"]: r for r in table(msi, "Registry")}
    ids = [c["ComponentId"] for c in components]
    ok(all(GUID.match(i) for i in ids) and len(set(ids)) == len(ids), f"ICE08: {len(ids)} component GUIDs, unique")
    in_profile = [c for c in components if USER_PROFILE & set(dirs[c["Directory_"]])]
    ok(len(in_profile) == len(components), "every component in the user's profile")
    ok(all(int(c["Attributes"]) & 4 and registry.get(c["KeyPath"], {}).get("Root") == "1" for c in in_profile),
       "ICE38/ICE43: each has an HKCU value as its key path")
    ok(all(r["Root"] == "1" for r in registry.values()), "ICE105: no registry outside HKCU")
    ok(not any(MACHINE & set(p) for p in dirs.values()), "ICE105: no per-machine folder")
    made = {d for c in components for d in [c["Directory_"]] if d not in USER_PROFILE}
    made |= {d for d, p in dirs.items() for m in made if m in p and p.index(d) > 1 and d not in USER_PROFILE}
    removed = {r["DirProperty"] for r in table(msi, "RemoveFile") if not r["FileName"] and int(r["InstallMode"]) & 2}
    ok(made <= removed, f"ICE64: the {len(made)} folders made in the profile are removed on uninstall")
    files = table(msi, "File")
    per_component = [f["Component_"] for f in files]
    ok(len(set(per_component)) == len(per_component), f"one file per component ({len(files)} files)")

    shortcuts = table(msi, "Shortcut")
    ok(len(shortcuts) == 1 and shortcuts[0]["Name"] == "Zel" and shortcuts[0]["Directory_"] == "ProgramMenuFolder",
       "one Start-menu shortcut \"Zel\"")
    ok(shortcuts[0]["Target"] == "[INSTALLDIR]zel.exe" and shortcuts[0]["Icon_"] in icons,
       "the shortcut starts the installed zel.exe, with the program's icon")
    ok(dirs["INSTALLDIR"][-3:] == ["LocalAppDataFolder", "Programs", "Zel"], "installed under %LOCALAPPDATA%\\Programs\\Zel")

    upgrade = table(msi, "Upgrade")
    older = [u for u in upgrade if u["ActionProperty"] == "ZEL_OLDER"]
    newer = [u for u in upgrade if u["ActionProperty"] == "ZEL_NEWER"]
    ok(len(older) == 1 and older[0]["UpgradeCode"] == props["UpgradeCode"] and older[0]["VersionMax"] == version
       and int(older[0]["Attributes"]) & 0x200 and not int(older[0]["Attributes"]) & 2,
       "Upgrade: every older or equal version of this upgrade code is removed")
    ok(len(newer) == 1 and int(newer[0]["Attributes"]) & 2 and newer[0]["VersionMin"] == version,
       "Upgrade: a newer version is only detected")
    secure = props.get("SecureCustomProperties", "").split(";")
    ok("ZEL_OLDER" in secure and "ZEL_NEWER" in secure, "the upgrade properties are secure")
    ok(any(r["Condition"] == "NOT ZEL_NEWER" for r in table(msi, "LaunchCondition")),
       "a newer version installed stops the install with a message")
    seq = {r["Action"]: int(r["Sequence"]) for r in table(msi, "InstallExecuteSequence")}
    ok(seq["FindRelatedProducts"] < seq["LaunchConditions"] and
       seq["InstallValidate"] < seq["RemoveExistingProducts"] < seq["InstallInitialize"],
       "the old version is removed whole before the new one is installed")


def upgrade(old, new):
    p_old = {r["Property"]: r["Value"] for r in table(old, "Property")}
    p_new = {r["Property"]: r["Value"] for r in table(new, "Property")}
    ok(p_old["UpgradeCode"] == p_new["UpgradeCode"], "the same upgrade code")
    ok(p_old["ProductCode"] != p_new["ProductCode"], "another product code for the other version")
    ok(summary(old)["Revision number (UUID)"] != summary(new)["Revision number (UUID)"], "another package code")
    key = lambda v: [int(x) for x in v.split(".")[:3]]
    ok(key(p_new["ProductVersion"]) > key(p_old["ProductVersion"]),
       f"{p_new['ProductVersion']} is higher than {p_old['ProductVersion']} in the fields Windows Installer compares")

    def by_path(msi):
        dirs = directories(msi)
        comps = {c["Component"]: c for c in table(msi, "Component")}
        return {"/".join(dirs[comps[f["Component_"]]["Directory_"]]) + "/" + f["FileName"].split("|")[-1]:
                comps[f["Component_"]]["ComponentId"] for f in table(msi, "File")}

    a, b = by_path(old), by_path(new)
    same = [p for p in a if p in b]
    ok(same and all(a[p] == b[p] for p in same), f"a file keeps its component GUID ({len(same)} files in both)")


if __name__ == "__main__":
    if sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3])
    else:
        upgrade(sys.argv[2], sys.argv[3])
