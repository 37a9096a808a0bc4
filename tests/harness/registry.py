"""Edits of a stopped prefix's registry files (user.reg, system.reg)."""

import pathlib

# Wine reads the density from the user's key, else from the hardware
# profile's, which Wine 8 files under CurrentControlSet and Wine 10 under
# ControlSet001 (the other name a link to it). Wine's own copy under
# HKCU\Software\Wine\Fonts stays as it is: the difference makes Wine pick
# the bitmap fonts of the new density.
DPI_KEYS = (("user.reg", (r"[Control Panel\\Desktop]",)),
            ("system.reg", (r"[System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]",
                            r"[System\\ControlSet001\\Hardware Profiles\\Current\\Software\\Fonts]")))


def set_dword(text, key, name, value):
    """text with the REG_DWORD name of key (as the file writes it, in
    brackets with doubled backslashes) set to value, added when missing. A
    key the text lacks is an error: Wine would not read one added here."""
    lines = text.splitlines(keepends=True)
    entry = '"%s"=dword:%08x\n' % (name, value)
    out, in_key, placed = [], False, False
    for line in lines:
        if line.startswith("["):
            in_key = line == key + "\n" or line.startswith(key + " ")
        elif in_key and line.startswith('"%s"=' % name):
            continue
        elif in_key and not placed and not line.startswith("#"):
            out.append(entry)
            placed = True
        out.append(line)
    if in_key and not placed:  # the key is the file's last
        out.append(entry)
        placed = True
    if not placed:
        raise ValueError("no key %s" % key)
    return "".join(out)


def set_dpi(prefix, dpi):
    for file, keys in DPI_KEYS:
        path = pathlib.Path(prefix) / file
        # latin-1 keeps every byte as it is.
        text = path.read_text("latin-1")
        for key in keys:
            try:
                text = set_dword(text, key, "LogPixels", dpi)
                break
            except ValueError:
                if key == keys[-1]:
                    raise
        path.write_text(text, "latin-1")
