#!/usr/bin/python3
"""Usage: flip_pack_byte.py INSTALLER PACK_DIR OUT

Writes OUT, a copy of INSTALLER with one bit flipped in the middle of the
pack's first item (the file the manifest's first line names), the way a
download damaged on its way would differ. Fails when the item's bytes are
not in the installer exactly once.
"""
import sys
from pathlib import Path


def main():
    installer, pack, out = (Path(arg) for arg in sys.argv[1:4])
    data = bytearray(installer.read_bytes())
    first_line = (pack / "CONTENTS.txt").read_bytes().split(b"\r\n")[0].decode("ascii")
    item = (pack / first_line).read_bytes()
    offset = data.find(item)
    if offset < 0 or data.find(item, offset + 1) >= 0:
        sys.exit(f"flip_pack_byte.py: {first_line} is not in {installer} exactly once")
    data[offset + len(item) // 2] ^= 0x01
    out.write_bytes(data)


if __name__ == "__main__":
    main()
