"""set_version(IN, OUT, VERSION) writes OUT, a copy of the installer IN whose version resource's fixed part
(VS_FIXEDFILEINFO) gives VERSION ("2.0.0.0") as its file and product
version, with the PE checksum written again, so that the copy passes its
own check and differs from IN only as another build of another version
would. Fails when the fixed part is not in IN exactly once.
"""
import struct
from pathlib import Path

import pefile

SIGNATURE = 0xFEEF04BD
# The structure version every fixed part gives after its signature.
STRUCTURE_VERSION = 0x00010000


def version_words(version):
    """"2.0.0.0" as the fixed part holds it: two 32-bit words, the high one
    the first two numbers."""
    numbers = [int(part) for part in version.split(".")]
    if len(numbers) != 4 or not all(0 <= number <= 0xFFFF for number in numbers):
        raise ValueError(f"{version!r} is not a version of four numbers up to 65535")
    return numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]


def fixed_part_offset(data):
    """Where the fixed part starts: its signature and structure version, on
    a 32-bit boundary, once and only once in the file."""
    head = struct.pack("<II", SIGNATURE, STRUCTURE_VERSION)
    found = []
    at = data.find(head)
    while at >= 0:
        if at % 4 == 0:
            found.append(at)
        at = data.find(head, at + 1)
    if len(found) != 1:
        raise ValueError(f"the version's fixed part is in the file {len(found)} times, not once: {found}")
    return found[0]


def with_version(data, version):
    raw = bytearray(data)
    high, low = version_words(version)
    at = fixed_part_offset(raw)
    # dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS
    struct.pack_into("<IIII", raw, at + 8, high, low, high, low)
    pe = pefile.PE(data=bytes(raw), fast_load=True)
    struct.pack_into("<I", raw, pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum"), pe.generate_checksum())
    return bytes(raw)


def set_version(installer, out, version):
    Path(out).write_bytes(with_version(Path(installer).read_bytes(), version))

