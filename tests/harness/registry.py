"""Edits of a stopped prefix's registry files (user.reg, system.reg)."""

import pathlib

# Wine 8 reads the density from the user's key, else from the hardware
# profile's. Wine's own copy under HKCU\Software\Wine\Fonts stays as it is:
# the difference makes Wine pick the bitmap fonts of the new density.
DPI_KEYS = (("user.reg", r"[Control Panel\\Desktop]"),
            ("system.reg", r"[System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]"))


def set_dword(text, key, name, value):
    """text with the REG_DWORD name of key (as the file writes it, in
    brackets with doubled backslashes) set to value, added when missing. A
    key the text lacks is an error: Wine would not read one added here."""
    lines = text.splitlines(keepends=True)
    entry = '"%s"=dword:%08x\n' % (name, value)
    out, in_key, placed = [], False, False
    for number, line in enumerate(lines, 1):
        if line.startswith("["):
            in_key = line == key + "\n" or line.startswith(key + " ")
        elif in_key and line.startswith('"%s"=' % name):
            continue
        elif in_key and not placed and not line.startswith("#"):
            out.append(entry)
            placed = True
        out.append(line)
        if in_key and not placed and number == len(lines):
            out.append(entry)
            placed = True
    if not placed:
        raise ValueError("no key %s" % key)
    return "".join(out)


def set_dpi(prefix, dpi):
    for file, key in DPI_KEYS:
        path = pathlib.Path(prefix) / file
        # latin-1 keeps every byte as it is.
        path.write_text(set_dword(path.read_text("latin-1"), key, "LogPixels", dpi), "latin-1")
