"""Each payload check catches the fault it is there for: a copy of the payload
with one file damaged fails the matching check, which the undamaged copy
passes. Each case guards against a fault that would pass unnoticed into the
executable."""

import shutil
import struct
import zipfile
import zlib
from typing import Callable, NamedTuple, Union

import pytest

import payload_checks as pc


# --- ways to damage a file ---------------------------------------------------------------

def rewrite_zip(path, edit, descriptor_signature=True):
    """Rebuild an archive in the pack's layout after edit(list of [name,
    data, date_time]) has changed its members."""
    with zipfile.ZipFile(path) as z:
        members = [[i.filename, z.read(i.filename), i.date_time] for i in z.infolist()]
    edit(members)
    out, central = bytearray(), bytearray()
    for name, data, dt in members:
        raw = name.encode("ascii")
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = c.compress(data) + c.flush()
        crc = zlib.crc32(data)
        time = (dt[3] << 11) | (dt[4] << 5) | (dt[5] // 2)
        date = ((dt[0] - 1980) << 9) | (dt[1] << 5) | dt[2]
        offset = len(out)
        out += pc.LOCAL.pack(pc.LOCAL_SIGNATURE, 20, 8, 8, time, date, 0, 0, 0, len(raw), 0) + raw + packed
        if descriptor_signature:
            out += pc.DESCRIPTOR.pack(pc.DESCRIPTOR_SIGNATURE, crc, len(packed), len(data))
        else:
            out += struct.pack("<III", crc, len(packed), len(data))
        central += pc.CENTRAL.pack(pc.CENTRAL_SIGNATURE, 20, 20, 8, 8, time, date, crc, len(packed),
                                   len(data), len(raw), 0, 0, 0, 0, 0, offset) + raw
    cd = len(out)
    out += central + pc.EOCD.pack(pc.EOCD_SIGNATURE, 0, 0, len(members), len(members), len(central), cd, 0)
    path.write_bytes(out)


def patch(fn):
    """Damage a file's bytes in place with fn(bytearray)."""
    def damage(path):
        data = bytearray(path.read_bytes())
        fn(data)
        path.write_bytes(data)
    return damage


def rezip(edit, **layout):
    return lambda path: rewrite_zip(path, edit, **layout)


def set_member(name, fn):
    """An edit for rewrite_zip that changes one member's bytes."""
    def edit(members):
        for m in members:
            if m[0] == name:
                m[1] = fn(bytearray(m[1]))
    return edit


def swap_members(a, b):
    def edit(members):
        ia = next(i for i, m in enumerate(members) if m[0] == a)
        ib = next(i for i, m in enumerate(members) if m[0] == b)
        members[ia], members[ib] = members[ib], members[ia]
    return edit


def png_ihdr(index, value):
    """Change one IHDR byte (24: bit depth, 25: colour type), keeping the
    chunk's CRC valid so only the changed field is wrong."""
    def change(body):
        body[index] = value
        body[29:33] = struct.pack(">I", zlib.crc32(bytes(body[12:29])))
        return bytes(body)
    return change


def jpeg_sof(fn):
    def change(body):
        pos = 2
        while body[pos + 1] not in range(0xC0, 0xC4):
            pos += 2 + struct.unpack_from(">H", body, pos + 2)[0]
        fn(body, pos)
        return bytes(body)
    return change


def text_replace(old, new):
    return lambda body: bytes(body).replace(old, new, 1)


def clear_first_local_flag(data):
    data[6:8] = b"\x00\x00"


def set_first_central(offset, value):
    def fn(data):
        eocd = len(data) - pc.EOCD.size
        cd = struct.unpack_from("<I", data, eocd + 16)[0]
        struct.pack_into("<H", data, cd + offset, value)
    return fn


def each_frame(fn):
    def change(data):
        for pos, _ in pc.mpeg_frames(bytes(data)):
            h = struct.unpack_from(">I", data, pos)[0]
            struct.pack_into(">I", data, pos, fn(h))
    return change


def first_frame_tag(data):
    pos, _ = pc.mpeg_frames(bytes(data))[0]
    data[pos + 21:pos + 25] = b"Xing"


def icon_bpp24(data):
    struct.pack_into("<H", data, 6 + 6, 24)


def icon_png(data):
    offset = struct.unpack_from("<I", data, 6 + 12)[0]
    data[offset:offset + 8] = b"\x89PNG\r\n\x1a\n"


def icon_opaque(data):
    """Make every pixel of every image opaque: no transparency left."""
    for i, size in enumerate(pc.ICON_SIZES):
        offset = struct.unpack_from("<I", data, 6 + 16 * i + 12)[0]
        for px in range(size * size):
            data[offset + 40 + 4 * px + 3] = 255


def logo_top_down(data):
    struct.pack_into("<i", data, 22, -pc.LOGO_SIZE[1])


def logo_grey_edges(data):
    stride = (pc.LOGO_SIZE[0] * 3 + 3) & ~3
    for y in range(pc.LOGO_SIZE[1]):
        for x in (0, 1, pc.LOGO_SIZE[0] - 1):
            data[54 + y * stride + 3 * x:54 + y * stride + 3 * x + 3] = b"\x80\x80\x80"
    for x in range(pc.LOGO_SIZE[0]):
        data[54 + 3 * x:54 + 3 * x + 3] = b"\x80\x80\x80"


def logo_plain(data):
    stride = (pc.LOGO_SIZE[0] * 3 + 3) & ~3
    for y in range(pc.LOGO_SIZE[1]):
        for x in range(pc.LOGO_SIZE[0]):
            data[54 + y * stride + 3 * x:54 + y * stride + 3 * x + 3] = bytes(reversed(pc.LOGO_GROUND))


def manifest_edit(fn):
    def change(data):
        data[:] = fn(bytes(data).decode("ascii")).encode("ascii")
    return patch(change)


def swap_lines(i, j):
    def fn(text):
        lines = text.split("\r\n")
        lines[i], lines[j] = lines[j], lines[i]
        return "\r\n".join(lines)
    return fn


def swap_text_lines(body, a, b):
    lines = bytes(body).split(b"\r\n")
    ia = next(i for i, line in enumerate(lines) if line.startswith(a))
    ib = next(i for i, line in enumerate(lines) if line.startswith(b))
    lines[ia], lines[ib] = lines[ib], lines[ia]
    return b"\r\n".join(lines)


def rename_frame(old, new):
    def change(data):
        at = data.find(old, 10, pc.id3v2_length(bytes(data)))
        assert at >= 0, "no %s frame to rename" % old.decode()
        data[at:at + 4] = new
    return change


def add_file(path):
    path.write_bytes(b"")


# --- the faults ------------------------------------------------------------------------------

class Fault(NamedTuple):
    what: str
    # Under pack/: a file name, or the manifest line number of a clip.
    damaged: Union[str, int]
    damage: Callable
    check: Callable


SKIN1, SKIN3 = pc.SKIN_LINES[0], pc.SKIN_LINES[2]
PROPS = "skin.properties"
ICON, LOGO = "../" + pc.ICON_FILE, "../" + pc.LOGO_FILE

FAULTS = [
    Fault("flag bit 3 cleared in a local header", SKIN1, patch(clear_first_local_flag), pc.zip_local),
    Fault("version made by Unix", SKIN1, patch(set_first_central(4, 0x0314)), pc.zip_central),
    Fault("external attributes set", SKIN1, patch(set_first_central(38, 0x20)), pc.zip_central),
    Fault("descriptor without signature", SKIN1, rezip(lambda m: None, descriptor_signature=False),
          pc.zip_descriptor),
    Fault("bytes after the end record", SKIN1, patch(lambda d: d.extend(b"\0\0")), pc.zip_end),
    Fault("deflated data damaged", SKIN1, patch(lambda d: d.__setitem__(60, d[60] ^ 0xFF)), pc.zip_crc),
    Fault("two members swapped", SKIN1, rezip(swap_members("btnNext.jpg", "btnStop.jpg")), pc.zip_members),
    Fault("a member missing", SKIN1, rezip(lambda m: m.pop()), pc.zip_members),
    Fault("16-bit PNG", SKIN1, rezip(set_member("imgHeadPhones.png", png_ihdr(24, 16))), pc.zip_images),
    Fault("RGB PNG where RGBA is listed", SKIN1, rezip(set_member("Preview.png", png_ihdr(25, 2))),
          pc.zip_images),
    Fault("progressive JPEG", SKIN1,
          rezip(set_member("btnPlay.jpg", jpeg_sof(lambda b, i: b.__setitem__(i + 1, 0xC2)))), pc.zip_images),
    Fault("grey JPEG (one component)", SKIN1,
          rezip(set_member("imgShort.jpg", jpeg_sof(lambda b, i: b.__setitem__(i + 9, 1)))), pc.zip_images),
    Fault("JPEG of the wrong width", SKIN1,
          rezip(set_member("btnHelp.jpg", jpeg_sof(lambda b, i: b.__setitem__(i + 8, 22)))), pc.zip_images),
    Fault("properties with LF line ends", SKIN3,
          rezip(set_member(PROPS, lambda b: bytes(b).replace(b"\r\n", b"\n"))), pc.props_text),
    Fault("weekday not matching the date", SKIN3, rezip(set_member(PROPS, text_replace(b"#Tue ", b"#Wed "))),
          pc.props_text),
    Fault("unescaped '!'", SKIN3, rezip(set_member(PROPS, text_replace(b"\\!", b"!"))), pc.props_escape),
    Fault("keys out of order", SKIN3,
          rezip(set_member(PROPS, lambda b: swap_text_lines(b, b"public=", b"author="))), pc.props_keys),
    Fault("skinid not the manifest line", SKIN3,
          rezip(set_member(PROPS, text_replace(b"skinid={9", b"skinid={8"))), pc.props_keys),
    Fault("space before '='", SKIN3, rezip(set_member(PROPS, text_replace(b"version=", b"version ="))),
          pc.props_keys),
    Fault("required key dropped", SKIN3, rezip(set_member(PROPS, text_replace(b"public=true\r\n", b""))),
          pc.props_keys),
    Fault("comment in a second skin", SKIN1,
          rezip(set_member(PROPS, text_replace(b"skinid=", b"comment=Extra\r\nskinid="))), pc.props_pack),
    Fault("manifest one byte longer", pc.MANIFEST_NAME,
          manifest_edit(lambda t: t.replace("Toss.mp3", "Tosss.mp3", 1)), pc.manifest_bytes),
    Fault("sound line of the wrong length", pc.MANIFEST_NAME,
          manifest_edit(lambda t: t.replace("Toss.mp3", "Tosss.mp3", 1)), pc.manifest_sound_lines),
    Fault("manifest with a lone LF", pc.MANIFEST_NAME,
          manifest_edit(lambda t: t.replace("\r\n", "\n", 1)), pc.manifest_line_ends),
    Fault("skin lines swapped", pc.MANIFEST_NAME, manifest_edit(swap_lines(0, 1)), pc.manifest_skin_lines),
    Fault("sound lines swapped", pc.MANIFEST_NAME, manifest_edit(swap_lines(8, 9)), pc.manifest_sound_order),
    Fault("a space in the manifest", pc.MANIFEST_NAME,
          manifest_edit(lambda t: t.replace("-Msg", " Msg", 1)), pc.manifest_bytes),
    Fault("stray file in the pack", "stray.txt", add_file, pc.pack_files),
    Fault("ID3v1 tag on a clip without one", 7, patch(lambda d: d.extend(b"TAG" + bytes(125))), pc.clip_id3v1),
    Fault("ID3v1 tag missing", 12, patch(lambda d: d.__delitem__(slice(-128, None))), pc.clip_id3v1),
    Fault("ID3v2.4 tag", 6, patch(lambda d: d.__setitem__(3, 4)), pc.clip_id3v2),
    Fault("ID3v2 flags set", 8, patch(lambda d: d.__setitem__(5, 0x20)), pc.clip_id3v2),
    Fault("TYER frame missing", 9, patch(rename_frame(b"TYER", b"TDAT")), pc.clip_id3v2),
    Fault("frames with CRC", 10, patch(each_frame(lambda h: h & ~(1 << 16))), pc.clip_frames),
    Fault("stereo frames", 11, patch(each_frame(lambda h: h & ~(3 << 6))), pc.clip_frames),
    Fault("48 kHz frames where 44.1 kHz is listed", 6,
          patch(each_frame(lambda h: (h & ~(3 << 10)) | (1 << 10))), pc.clip_frames),
    Fault("Xing instead of Info", 7, patch(first_frame_tag), pc.clip_info_frame),
    Fault("audio cut short", 8, patch(lambda d: d.__delitem__(slice(-100, None))), pc.clip_frames),
    Fault("icon at 24 bits per pixel", ICON, patch(icon_bpp24), pc.icon_directory),
    Fault("PNG-compressed icon image", ICON, patch(icon_png), pc.icon_pictures),
    Fault("icon without transparency", ICON, patch(icon_opaque), pc.icon_pictures),
    Fault("logo stored top-down", LOGO, patch(logo_top_down), pc.logo_header),
    Fault("logo one byte longer", LOGO, patch(lambda d: d.append(0)), pc.logo_header),
    Fault("logo edges grey", LOGO, patch(logo_grey_edges), pc.logo_edges),
    Fault("logo without emblem", LOGO, patch(logo_plain), pc.logo_content),
]


def run_check(fault, folder):
    """The check on a fresh reading of the folder; a skin's or a clip's check
    looks at the damaged one."""
    payload = pc.Payload(folder)
    if fault.check in pc.SKIN_CHECKS or fault.check in pc.CLIP_CHECKS:
        fault.check(payload, fault.damaged)
    else:
        fault.check(payload)


@pytest.mark.parametrize("fault", FAULTS, ids=lambda fault: "%s-%s" % (fault.what, fault.check.__name__))
def test_check_catches_fault(payload_dir, tmp_path, fault):
    copy = tmp_path / "payload"
    for sub in ("pack", "icon", "logo"):
        shutil.copytree(payload_dir / sub, copy / sub)
    # The undamaged copy passes, so only the damage can make the check fail.
    run_check(fault, copy)
    if isinstance(fault.damaged, int):
        target = pc.Payload(copy).clip_path(fault.damaged)
    else:
        target = (copy / "pack" / fault.damaged).resolve()
    fault.damage(target)
    with pytest.raises(AssertionError):
        run_check(fault, copy)
