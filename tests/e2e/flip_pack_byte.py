#!/usr/bin/python3
"""Usage: flip_pack_byte.py INSTALLER PACK_DIR OUT

Writes OUT, a copy of INSTALLER with one bit flipped in the middle of the
pack's first item (the file the manifest's first line names), the way a
download damaged on its way would differ. Fails when the item's bytes are
not in the installer exactly once.
"""
import sys
from pathlib import Path


def damaged_copy(installer, pack, out):
    data = bytearray(Path(installer).read_bytes())
    first_line = (Path(pack) / "CONTENTS.txt").read_bytes().split(b"\r\n")[0].decode("ascii")
    item = (Path(pack) / first_line).read_bytes()
    offset = data.find(item)
    if offset < 0 or data.find(item, offset + 1) >= 0:
        raise ValueError(f"{first_line} is not in {installer} exactly once")
    data[offset + len(item) // 2] ^= 0x01
    Path(out).write_bytes(data)


if __name__ == "__main__":
    try:
        damaged_copy(*sys.argv[1:4])
    except ValueError as e:
        sys.exit(f"flip_pack_byte.py: {e}")
