"""The processor a PE file is built for: the machine field of its file
header, read for the static checks and the end-to-end tests alike."""

import struct

I386 = 0x014C
AMD64 = 0x8664


def machine(data):
    """The machine field of the PE image whose bytes are data."""
    (header,) = struct.unpack_from("<I", data, 0x3C)
    if data[header:header + 4] != b"PE\0\0":
        raise ValueError("no PE signature at 0x%x" % header)
    (field,) = struct.unpack_from("<H", data, header + 4)
    return field


def is_32_bit(path):
    """The file at path is a 32-bit (i386) program. Only its first page is
    read: the headers are there."""
    with open(path, "rb") as exe:
        return machine(exe.read(4096)) == I386
