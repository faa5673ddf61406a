#!/usr/bin/env python3
"""Prints the version that a built module's version resource shows (its FileVersion and
ProductVersion texts and its fixed file version must agree with each other and with
version.h), for naming the release package.

    package_version.py ovKitR.nbr src/resources/version.h
"""
import re
import struct
import sys


def resource_text(data, key):
    """The value of a StringFileInfo entry: after the UTF-16 key and its padding."""
    needle = (key + "\0").encode("utf-16-le")
    at = data.find(needle)
    if at < 0:
        sys.exit(f"package_version: the version resource has no {key}")
    at += len(needle)
    at += (-at) % 4  # values are aligned on 32 bits from the start of the block
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def main(module, header):
    data = open(module, "rb").read()
    file_version = resource_text(data, "FileVersion")
    product_version = resource_text(data, "ProductVersion")
    at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO signature
    if at < 0:
        sys.exit("package_version: the module has no fixed version information")
    ms, ls = struct.unpack("<II", data[at + 8:at + 16])
    fixed = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    wanted = re.search(r'#define OV_VERSION_TEXT "([^"]+)"', open(header).read()).group(1)
    if not (file_version == product_version == fixed == wanted):
        sys.exit(f"package_version: versions disagree: FileVersion {file_version}, ProductVersion "
                 f"{product_version}, fixed {fixed}, version.h {wanted}")
    print(file_version)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
