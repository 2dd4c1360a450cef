#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) starts: its target, working folder and icon, one a
line, from the file's link information and string data (MS-SHLLINK).

   lnk_target.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON, UNICODE = (
    1, 2, 4, 8, 16, 32, 64, 128)

data = open(sys.argv[1], "rb").read()
assert struct.unpack_from("<I", data, 0)[0] == 0x4C, "no shell link header"
flags = struct.unpack_from("<I", data, 20)[0]
at = 0x4C
if flags & HAS_ID_LIST:
    at += 2 + struct.unpack_from("<H", data, at)[0]
target = ""
if flags & HAS_LINK_INFO:
    size, header, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, at)
    if info_flags & 1:
        if header >= 0x24:
            unicode_offset = struct.unpack_from("<I", data, at + 28)[0]
            end = data.index(b"\0\0", at + unicode_offset)
            target = data[at + unicode_offset:end + 1].decode("utf-16-le")
        else:
            target = data[at + base_offset:data.index(b"\0", at + base_offset)].decode("mbcs" if sys.platform == "win32" else "latin-1")
    at += size
strings = {}
for name, bit in (("name", HAS_NAME), ("relative", HAS_RELATIVE_PATH), ("workdir", HAS_WORKING_DIR),
                  ("arguments", HAS_ARGUMENTS), ("icon", HAS_ICON)):
    if flags & bit:
        count = struct.unpack_from("<H", data, at)[0]
        width = 2 if flags & UNICODE else 1
        raw = data[at + 2:at + 2 + count * width]
        strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1")
        at += 2 + count * width
print(target)
print(strings.get("workdir", ""))
print(strings.get("icon", ""))
