"""Writes the installer's payload: the pack (manifest, five skin archives,
seven sound clips), the program icon and the window logo.

Usage: generate.py PAYLOAD_DIR

Every input is fixed (dates, seeds, texts), so two runs give the same bytes.
"""

import os
import shutil
import sys
import tempfile

import emblem
import skins
import sounds

# (manifest line length, stored name length) of the seven sound lines, in
# manifest order; the installer's resource names depend on them.
SOUND_LENGTHS = [(35, 26), (40, 30), (47, 38), (43, 34), (41, 33), (28, 21), (26, 20)]
MANIFEST_SIZE = 494


def sort_key(line):
    # Case-insensitive; "-" (0x2D) already sorts before "." (0x2E).
    return line.lower()


def check_lines(skin_lines, sound_lines):
    """Fail early if the chosen titles break the manifest's shape."""
    assert skin_lines == sorted(skin_lines), "skin lines out of order"
    assert sound_lines == sorted(sound_lines, key=sort_key), "sound lines out of order"
    for clip, (line_len, name_len) in zip(sounds.CLIPS, SOUND_LENGTHS):
        assert len(clip.line) == line_len, (clip.line, line_len)
        assert len(clip.stored_name) == name_len, (clip.stored_name, name_len)
        words = clip.title.split("-")
        assert all(w.isalnum() and w.isascii() for w in words), clip.title
        assert clip.title != clip.title.lower() and clip.title != clip.title.upper()
    # the "-2" variants stand right before the titles they extend
    assert sounds.CLIPS[3].title == sounds.CLIPS[4].title + "-2"
    assert sounds.CLIPS[5].title == sounds.CLIPS[6].title + "-2"


def main(payload_dir):
    pack_dir = os.path.join(payload_dir, "pack")
    icon_dir = os.path.join(payload_dir, "icon")
    logo_dir = os.path.join(payload_dir, "logo")

    skin_lines = [s.line for s in skins.SKINS]
    sound_lines = [c.line for c in sounds.CLIPS]
    check_lines(skin_lines, sound_lines)
    manifest = "".join(line + "\r\n" for line in skin_lines + sound_lines).encode("ascii")
    assert len(manifest) == MANIFEST_SIZE, len(manifest)

    items = {}
    with tempfile.TemporaryDirectory(prefix="payload-") as work:
        for i, skin in enumerate(skins.SKINS):
            items[skin.line] = skins.build_skin(skin, os.path.join(work, "skin%d" % i))
            print("  %-48s %7d bytes" % (skin.line, len(items[skin.line])))
        for i, clip in enumerate(sounds.CLIPS):
            items[clip.line] = sounds.build_clip(clip, os.path.join(work, "clip%d" % i))
            print("  %-48s %7d bytes" % (clip.line, len(items[clip.line])))

    # Replace the pack as a whole, so no stale item survives a renamed title.
    if os.path.isdir(pack_dir):
        shutil.rmtree(pack_dir)
    os.makedirs(pack_dir)
    with open(os.path.join(pack_dir, "CONTENTS.txt"), "wb") as f:
        f.write(manifest)
    for line, data in items.items():
        with open(os.path.join(pack_dir, line), "wb") as f:
            f.write(data)

    os.makedirs(icon_dir, exist_ok=True)
    os.makedirs(logo_dir, exist_ok=True)
    emblem.write_icon(os.path.join(icon_dir, "MAINICON.ico"))
    emblem.write_logo(os.path.join(logo_dir, "logo.bmp"))
    print("  icon/MAINICON.ico, logo/logo.bmp")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]))
