#!/usr/bin/env python3
"""Reads a Windows executable's resources as Windows does: the version resource, the
application manifest and the icon sizes. Prints them as JSON.

   pe_info.py FILE.exe
"""
import json
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.rsrc_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, rawsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), rva, max(vsize, rawsize), raw))

    def offset(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} in no section")

    def resources(self):
        """{(type, id): bytes} of the first language of each resource."""
        base = self.offset(self.rsrc_rva)
        found = {}

        def entries(at):
            named, numbered = struct.unpack_from("<12xHH", self.data, base + at)
            for i in range(named + numbered):
                ident, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                yield ident, target

        for rtype, t in entries(0):
            for rid, n in entries(t & 0x7FFFFFFF):
                lang = next(entries(n & 0x7FFFFFFF))[1]
                rva, size = struct.unpack_from("<II", self.data, base + lang)
                start = self.offset(rva)
                found[(rtype, rid)] = self.data[start:start + size]
        return found


def version_info(block):
    """The VS_VERSIONINFO tree: the fixed part's numbers and the strings."""
    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end = block.index(b"\0\0", at + 6)
        while (end - at - 6) % 2:
            end = block.index(b"\0\0", end + 1)
        key = block[at + 6:end].decode("utf-16-le")
        value_at = (end + 2 + 3) & ~3
        if kind == 1:
            value = block[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
            children_at = (value_at + 2 * value_length + 3) & ~3
        else:
            value = block[value_at:value_at + value_length]
            children_at = (value_at + value_length + 3) & ~3
        children = []
        while children_at < at + length:
            child, size = node(children_at)
            children.append(child)
            children_at = (children_at + size + 3) & ~3
        return (key, value, children), length

    (key, fixed, children), _ = node(0)
    assert key == "VS_VERSION_INFO", key
    sig, _, fv_ms, fv_ls, pv_ms, pv_ls = struct.unpack_from("<6I", fixed, 0)
    assert sig == 0xFEEF04BD, hex(sig)
    split = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    strings = {}
    for ckey, _, tables in children:
        if ckey == "StringFileInfo":
            for table_key, _, values in tables:
                for name, value, _ in values:
                    strings[name] = value
                strings["_table"] = table_key
    return {"FILEVERSION": split(fv_ms, fv_ls), "PRODUCTVERSION": split(pv_ms, pv_ls), "strings": strings}


def icon_sizes(resources):
    groups = [v for (t, _), v in resources.items() if t == RT_GROUP_ICON]
    if not groups:
        return []
    count = struct.unpack_from("<HHH", groups[0], 0)[2]
    return sorted((groups[0][6 + 14 * i] or 256) for i in range(count))


def main():
    pe = Pe(open(sys.argv[1], "rb").read())
    res = pe.resources()
    version = [v for (t, _), v in res.items() if t == RT_VERSION]
    manifest = [v for (t, _), v in res.items() if t == RT_MANIFEST]
    group_names = [i for (t, i) in res if t == RT_GROUP_ICON]
    print(json.dumps({
        "version": version_info(version[0]) if version else None,
        "manifest": manifest[0].decode("utf-8") if manifest else None,
        "manifest_id": [i for (t, i) in res if t == RT_MANIFEST],
        "icon_sizes": icon_sizes(res),
        "icon_group_named": any(i & 0x80000000 for i in group_names),
    }, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
