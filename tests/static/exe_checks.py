"""What the built installer exe must hold, as checks the static tests run.

The checks read the PE headers, the import table and the resource table with
pefile, decode the version block, icon group and application manifest on
their own, and compare every stored pack item with the file in
PAYLOAD/pack it was built from. Each check takes a Build and asserts what
must hold; conftest.py has pytest rewrite these asserts, so a failure shows
what was wanted and what the exe holds.
"""

import dataclasses
import functools
import hashlib
import os
import struct
import typing
import xml.etree.ElementTree as ElementTree

import pefile

import pe_machine
import project_version

# --- what the executable must be ----------------------------------------------------

MACHINES = {
    # CPU name: (machine field, optional header magic, readable name)
    "i686": (pe_machine.I386, 0x010B, "i386 / PE32"),
    "x86_64": (pe_machine.AMD64, 0x020B, "AMD64 / PE32+"),
}
CPU_ALIASES = {"i386": "i686", "i486": "i686", "i586": "i686", "i686": "i686", "x86": "i686",
               "x86_64": "x86_64", "amd64": "x86_64", "x64": "x86_64"}
SUBSYSTEM_WINDOWS_GUI = 2

# The system's KnownDLLs (HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs):
# the loader takes these from the system folder only, never from the folder the
# installer was started from, so a file planted beside it cannot stand in for
# them. Any other DLL, system or not, is loaded at run time from the system
# folder; the MinGW runtime (libstdc++, libgcc, libwinpthread) not at all.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
    "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "wldap32.dll", "ws2_32.dll",
}

# Functions this program uses or looks up that 32-bit Windows XP's system
# DLLs lack: imported, any one keeps the exe from starting there, so it is
# looked up at run time instead.
NEWER_THAN_XP = {"RegDeleteKeyExW", "SetDefaultDllDirectories", "AddDllDirectory"}

RT_ICON = 3
RT_RCDATA = 10
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24

LANG_GERMAN = 0x0407  # 1031, the language the pack, icon and version are stored in
LANG_NEUTRAL = 0

MANIFEST_NAME = "CONTENTS.txt"
PACK_TYPES = ("TXT", "ZIP", "MP3")

VERSION_NUMBER = project_version.numbers()
VERSION_FIXED = {
    # VS_FIXEDFILEINFO field: expected value
    "dwSignature": 0xFEEF04BD,
    "dwFileVersionMS": VERSION_NUMBER[0] << 16 | VERSION_NUMBER[1],
    "dwFileVersionLS": VERSION_NUMBER[2] << 16 | VERSION_NUMBER[3],
    "dwProductVersionMS": VERSION_NUMBER[0] << 16 | VERSION_NUMBER[1],
    "dwProductVersionLS": VERSION_NUMBER[2] << 16 | VERSION_NUMBER[3],
    "dwFileFlagsMask": 0x3F,
    "dwFileFlags": 0,
    "dwFileOS": 0x4,
    "dwFileType": 1,
    "dwFileSubtype": 0,
    "dwFileDateMS": 0,
    "dwFileDateLS": 0,
}
FIXED_FIELDS = ("dwSignature", "dwStrucVersion", "dwFileVersionMS", "dwFileVersionLS",
                "dwProductVersionMS", "dwProductVersionLS", "dwFileFlagsMask", "dwFileFlags",
                "dwFileOS", "dwFileType", "dwFileSubtype", "dwFileDateMS", "dwFileDateLS")
STRING_TABLE = "040704E4"
# Keys in their stored order; None: any non-empty text.
VERSION_STRINGS = [
    ("CompanyName", None),
    ("FileDescription", "Brimlet Pack"),
    ("FileVersion", project_version.dotted()),
    ("InternalName", "1541"),
    ("LegalCopyright", ""),
    ("LegalTrademarks", ""),
    ("OriginalFilename", ""),
    ("ProductName", ""),
    ("ProductVersion", project_version.dotted()),
    ("Comments", ""),
]
TRANSLATION = struct.pack("<HH", 0x0407, 0x04E4)

ICON_GROUP = "MAINICON"
ICON_SIZES = [48, 32, 16]  # in the group's order, stored as RT_ICON 1, 2, 3
ICON_BITS = 32

WINDOW_NAME = "TFORM1"
WINDOW_START = b"object Form1: TForm1"

# libstdc++'s own terminate handler writes these to a console the installer
# does not have; they mark that the program's own handler was not linked in.
CONSOLE_TERMINATE_TEXTS = (b"terminate called after throwing", b"terminate called without an active exception")

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
TRUST_NAMESPACES = ("urn:schemas-microsoft-com:asm.v2", "urn:schemas-microsoft-com:asm.v3")
COMMON_CONTROLS = "microsoft.windows.common-controls"

# --- the pack manifest ---------------------------------------------------------------


class PackItem(typing.NamedTuple):
    line: str  # the manifest line, which is also the file's name in the pack folder
    type: str
    name: str  # the name it is stored under


def manifest_lines(data):
    """CR LF, a lone LF and a lone CR end a line; a NUL ends the text; a break
    at the very end adds no empty line."""
    data = data.split(b"\0", 1)[0]
    lines = []
    at = 0
    while at < len(data):
        end = at
        while end < len(data) and data[end] not in b"\r\n":
            end += 1
        lines.append(data[at:end])
        at = end
        if data[at:at + 1] == b"\r":
            at += 1
        if data[at:at + 1] == b"\n":
            at += 1
    return lines


def pack_item(line):
    """(type, stored name) for a manifest line, or None for a line that is
    neither a sound nor a skin."""
    if line.endswith(b".mp3"):
        key = line[:-len(b".mp3")].replace(b"-", b"")
        return "MP3", key.upper().decode("latin-1")
    if line.endswith(b".zip"):
        key = b"X" + line[:-len(b".zip")].replace(b"{", b"").replace(b"}", b"").replace(b"-", b"")
        return "ZIP", key.upper().decode("latin-1")
    return None


class Pack:
    """The pack as built from: the manifest bytes and, per line, the item the
    installer will ask for."""

    def __init__(self, payload):
        self.folder = os.path.join(payload, "pack")
        with open(os.path.join(self.folder, MANIFEST_NAME), "rb") as f:
            self.manifest = f.read()
        self.lines = manifest_lines(self.manifest)

    def items(self):
        """[PackItem] for the lines that name an item."""
        found = []
        for line in self.lines:
            item = pack_item(line)
            if item is not None:
                found.append(PackItem(line.decode("latin-1"), *item))
        return found


# --- reading the executable ----------------------------------------------------------


class Exe:
    """The parsed executable and its resource table as
    {type: {name: {language: bytes}}}; types and names are ints or the exact
    stored strings."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.raw = f.read()
        self.pe = pefile.PE(data=self.raw, fast_load=True)
        self.pe.parse_data_directories(directories=[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
        ])
        self.resources = {}
        self.stored_names = []  # every string name of a type or item, as stored
        self.places = {}  # (type, name, language) -> (language entry, data entry, name rva)
        root = getattr(self.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        if root is None:
            return
        for type_entry in root.entries:
            rtype = self.entry_key(type_entry)
            names = self.resources.setdefault(rtype, {})
            for name_entry in getattr(type_entry, "directory", None).entries:
                name = self.entry_key(name_entry)
                languages = names.setdefault(name, {})
                for lang_entry in name_entry.directory.entries:
                    data = lang_entry.data.struct
                    languages[lang_entry.id] = self.pe.get_data(data.OffsetToData, data.Size)
                    name_rva = name_entry.name.get_rva() if name_entry.name is not None else None
                    self.places[(rtype, name, lang_entry.id)] = (lang_entry, data, name_rva)

    def entry_key(self, entry):
        if entry.name is None:
            return entry.id
        # Read the counted UTF-16 string ourselves, exactly as stored.
        rva = entry.name.get_rva()
        (count,) = struct.unpack("<H", self.pe.get_data(rva, 2))
        name = self.pe.get_data(rva + 2, 2 * count).decode("utf-16-le")
        self.stored_names.append(name)
        return name

    def file_offset(self, rva):
        return self.pe.get_offset_from_rva(rva)

    def imported_functions(self):
        return {imported.name.decode("latin-1")
                for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT")
                for entry in getattr(self.pe, attr, [])
                for imported in entry.imports if imported.name}

    def imports(self):
        dlls = []
        for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
            for entry in getattr(self.pe, attr, []):
                dlls.append(entry.dll.decode("latin-1"))
        return dlls


@dataclasses.dataclass(frozen=True)
class Build:
    """What the checks look at: the exe, the pack and payload folder it was
    built from, and the processor it was built for (i686 or x86_64)."""
    exe: Exe
    pack: Pack
    payload: str
    cpu: str


def describe(key):
    return str(key) if isinstance(key, int) else '"%s"' % key


def fingerprint(data):
    """Size and digest: what a failed comparison of two files shows."""
    return "%d bytes, sha256 %s" % (len(data), hashlib.sha256(data).hexdigest())


def only_entry(exe, rtype, name, language):
    """The data of the one item (rtype, name, language), after making sure the
    item has no other language."""
    items = exe.resources.get(rtype, {})
    assert name in list(items), "no item %s under type %s" % (describe(name), describe(rtype))
    languages = items[name]
    assert sorted(languages) == [language], "languages of item %s under type %s" % (describe(name), describe(rtype))
    return languages[language]


# --- the checks ----------------------------------------------------------------------
# Each check takes a Build and returns nothing when all its asserts hold.


def check_machine(build):
    machine, _, readable = MACHINES[build.cpu]
    assert hex(pe_machine.machine(build.exe.raw)) == hex(machine), \
        "machine field of the %s build (%s)" % (build.cpu, readable)


def check_pe_format(build):
    _, magic, readable = MACHINES[build.cpu]
    assert hex(build.exe.pe.OPTIONAL_HEADER.Magic) == hex(magic), \
        "optional header magic of the %s build (%s)" % (build.cpu, readable)


def check_subsystem(build):
    subsystem = build.exe.pe.OPTIONAL_HEADER.Subsystem
    assert subsystem == SUBSYSTEM_WINDOWS_GUI, "subsystem, Windows GUI wanted"


def check_imports(build):
    dlls = build.exe.imports()
    assert dlls, "no import table read"
    assert [dll for dll in dlls if dll.lower() not in KNOWN_DLLS] == [], "imported DLLs that are not KnownDLLs"
    assert sorted(build.exe.imported_functions() & NEWER_THAN_XP) == [], "imports that Windows XP lacks"


def check_resource_names_upper_case(build):
    lower = sorted({name for name in build.exe.stored_names if name != name.upper()})
    assert lower == [], "resource names not stored in upper case"


def check_pack_manifest_lines(build):
    pack = build.pack
    assert pack.lines, "%s names no items" % MANIFEST_NAME
    others = [line.decode("latin-1") for line in pack.lines if pack_item(line) is None]
    assert others == [], "lines neither .mp3 nor .zip"
    keys = [(item.type, item.name) for item in pack.items()]
    repeated = sorted({"%s/%s" % key for key in keys if keys.count(key) > 1})
    assert repeated == [], "lines that give the same stored name"


def check_pack_manifest(build):
    stored = only_entry(build.exe, "TXT", "CONTENTS", LANG_GERMAN)
    assert fingerprint(stored) == fingerprint(build.pack.manifest), "TXT CONTENTS against %s" % MANIFEST_NAME


def check_pack_item(build, item):
    stored = only_entry(build.exe, item.type, item.name, LANG_GERMAN)
    with open(os.path.join(build.pack.folder, item.line), "rb") as f:
        expected = f.read()
    assert fingerprint(stored) == fingerprint(expected), "%s %s against pack/%s" % (item.type, item.name, item.line)


def check_pack_holds_nothing_else(build):
    expected = {("TXT", "CONTENTS", LANG_GERMAN)}
    expected |= {(item.type, item.name, LANG_GERMAN) for item in build.pack.items()}
    stored = {(rtype, name, language)
              for rtype in PACK_TYPES
              for name, languages in build.exe.resources.get(rtype, {}).items()
              for language in languages}
    assert stored == expected, "pack items stored (type, name, language) against the manifest's"


# The version block: nested (wLength, wValueLength, wType, key, value, children)
# records, each aligned to 4 bytes from the start of the resource.


class VersionNode:
    def __init__(self, key, value_type, value, children):
        self.key = key
        self.value_type = value_type
        self.value = value
        self.children = children

    def text(self):
        units = self.value.decode("utf-16-le", "replace")
        return units.split("\0", 1)[0]


def align4(offset):
    return (offset + 3) & ~3


def read_version_node(data, offset, limit):
    assert offset + 6 <= limit, "version record at %d runs past its parent" % offset
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    assert length >= 6 and end <= limit, "version record at %d has length %d, past its parent" % (offset, length)
    at = offset + 6
    key = []
    while True:
        assert at + 2 <= end, "version record at %d has an unterminated key" % offset
        (unit,) = struct.unpack_from("<H", data, at)
        at += 2
        if unit == 0:
            break
        key.append(unit)
    key = struct.pack("<%dH" % len(key), *key).decode("utf-16-le")
    at = align4(at)
    value_size = value_length * 2 if value_type == 1 else value_length
    assert at + value_size <= end, "version record %r has a value past its end" % key
    value = data[at:at + value_size]
    at = align4(at + value_size)
    children = []
    while at < end:
        children.append(read_version_node(data, at, end))
        at = align4(at + struct.unpack_from("<H", data, at)[0])
    return VersionNode(key, value_type, value, children)


def version_root(exe):
    assert sorted(exe.resources.get(RT_VERSION, {}), key=str) == [1], "version resources"
    data = only_entry(exe, RT_VERSION, 1, LANG_GERMAN)
    root = read_version_node(data, 0, len(data))
    assert root.key == "VS_VERSION_INFO", "version block key"
    return root


def version_child(node, key):
    found = [child for child in node.children if child.key == key]
    assert len(found) == 1, "%r holds %d %r blocks, not one" % (node.key, len(found), key)
    return found[0]


def check_version_fixed_info(build):
    root = version_root(build.exe)
    assert len(root.value) == 4 * len(FIXED_FIELDS), "size of the fixed file info"
    fields = dict(zip(FIXED_FIELDS, struct.unpack("<%dI" % len(FIXED_FIELDS), root.value)))
    assert {field: hex(fields[field]) for field in VERSION_FIXED} == \
        {field: hex(wanted) for field, wanted in VERSION_FIXED.items()}, "fixed file info"


def check_version_strings(build):
    root = version_root(build.exe)
    tables = version_child(root, "StringFileInfo").children
    assert [table.key for table in tables] == [STRING_TABLE], "string tables"
    strings = tables[0].children
    assert [string.key for string in strings] == [key for key, _ in VERSION_STRINGS], "version string keys"
    assert [string.key for string in strings if string.value_type != 1] == [], "version strings stored as binary"
    texts = {string.key: string.text() for string in strings}
    assert {key: texts[key] for key, wanted in VERSION_STRINGS if wanted is not None} == \
        {key: wanted for key, wanted in VERSION_STRINGS if wanted is not None}, "version strings"
    assert [key for key, wanted in VERSION_STRINGS if wanted is None and not texts[key].strip()] == [], \
        "version strings that must not be empty"


def check_version_translation(build):
    variables = version_child(version_root(build.exe), "VarFileInfo").children
    assert [var.key for var in variables] == ["Translation"], "what VarFileInfo holds"
    assert variables[0].value.hex() == TRANSLATION.hex(), "Translation (language, code page)"


def check_icon_group(build):
    exe = build.exe
    groups = exe.resources.get(RT_GROUP_ICON, {})
    assert list(groups) == [ICON_GROUP], "icon groups"
    data = only_entry(exe, RT_GROUP_ICON, ICON_GROUP, LANG_GERMAN)
    assert len(data) >= 6, "group directory size"
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind, len(data)) == (0, 1, 6 + 14 * count), \
        "group directory (reserved, type, size) for its %d images" % count
    entries = [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i) for i in range(count)]
    listed = [(width, height, bits, icon_id) for width, height, _, _, _, bits, _, icon_id in entries]
    wanted = [(size, size, ICON_BITS, index + 1) for index, size in enumerate(ICON_SIZES)]
    assert listed == wanted, "(width, height, bits, id) of each image in the group"
    assert [(colors, reserved, planes) for _, _, colors, reserved, planes, _, _, _ in entries] == \
        [(0, 0, 1)] * count, "(colors, reserved, planes) of each image in the group"
    stored = exe.resources.get(RT_ICON, {})
    listed_sizes = {icon_id: size for *_, size, icon_id in entries if LANG_GERMAN in stored.get(icon_id, {})}
    assert listed_sizes == {icon_id: len(stored[icon_id][LANG_GERMAN]) for icon_id in listed_sizes}, \
        "size of each stored image as the group lists it"


def ico_images(path):
    with open(path, "rb") as f:
        data = f.read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append(data[offset:offset + size])
    return images


def check_icon_images(build):
    icons = build.exe.resources.get(RT_ICON, {})
    wanted_ids = list(range(1, len(ICON_SIZES) + 1))
    assert sorted(icons, key=str) == wanted_ids, "icon image ids"
    stored = [only_entry(build.exe, RT_ICON, icon_id, LANG_GERMAN) for icon_id in wanted_ids]
    headers = [struct.unpack_from("<IiiHH", image, 0) if len(image) >= 16 else None for image in stored]
    assert headers == [(40, size, 2 * size, 1, ICON_BITS) for size in ICON_SIZES], \
        "bitmap header (size, width, height, planes, bits) of each image"
    source = ico_images(os.path.join(build.payload, "icon", "MAINICON.ico"))
    assert [fingerprint(image) for image in stored] == [fingerprint(image) for image in source[:len(stored)]], \
        "each image against the same image of icon/MAINICON.ico"


def check_window_description(build):
    languages = build.exe.resources.get(RT_RCDATA, {}).get(WINDOW_NAME, {})
    assert LANG_NEUTRAL in sorted(languages), "languages of RCDATA %s" % WINDOW_NAME
    assert languages[LANG_NEUTRAL][:len(WINDOW_START)] == WINDOW_START, "start of RCDATA %s" % WINDOW_NAME


def parse_xml(data):
    """(root element, None), or (None, why it is not well-formed XML)."""
    try:
        return ElementTree.fromstring(data), None
    except ElementTree.ParseError as error:
        return None, str(error)


def application_manifest(exe):
    manifests = exe.resources.get(RT_MANIFEST, {})
    assert list(manifests) == [1], "RT_MANIFEST items"
    root, parse_error = parse_xml(only_entry(exe, RT_MANIFEST, 1, LANG_NEUTRAL))
    assert parse_error is None, "the manifest is not well-formed XML"
    assert root.tag == "{%s}assembly" % ASM_V1, "manifest root"
    return root


def split_tag(tag):
    if tag.startswith("{"):
        namespace, local = tag[1:].split("}", 1)
        return namespace, local
    return "", tag


def check_manifest_execution_level(build):
    root = application_manifest(build.exe)
    # The request counts only where Windows looks for it.
    path = ["trustInfo", "security", "requestedPrivileges", "requestedExecutionLevel"]
    found = []

    def walk(element, depth):
        for child in element:
            namespace, local = split_tag(child.tag)
            if local == path[depth] and namespace in TRUST_NAMESPACES:
                if depth == len(path) - 1:
                    found.append(child)
                else:
                    walk(child, depth + 1)

    walk(root, 0)
    anywhere = [e for e in root.iter() if split_tag(e.tag)[1] == "requestedExecutionLevel"]
    assert (len(found), len(anywhere)) == (1, 1), "execution level requests (where Windows looks, in all)"
    assert (found[0].get("level"), found[0].get("uiAccess", "false")) == ("asInvoker", "false"), \
        "execution level requested (level, uiAccess)"


def check_manifest_common_controls(build):
    root = application_manifest(build.exe)
    named = [element.get("name") for element in root.iter()
             if split_tag(element.tag)[1] == "assemblyIdentity"
             and (element.get("name") or "").lower() == COMMON_CONTROLS]
    assert named == [], "the manifest must not depend on the common controls"


def check_manifest_dpi_aware(build):
    # The window lays itself out for the screen's density, so it must not be
    # stretched by the system as a program that knows nothing of densities.
    root = application_manifest(build.exe)
    declared = []
    for element in root.iter():
        local = split_tag(element.tag)[1]
        text = (element.text or "").strip().lower()
        if local == "dpiAware" and text.startswith("true"):
            declared.append(local)
        if local == "dpiAwareness" and text:
            declared.append(local)
    assert declared != [], "the manifest declares no DPI awareness"


def check_own_terminate_handler(build):
    found = [text.decode("ascii") for text in CONSOLE_TERMINATE_TEXTS if text in build.exe.raw]
    assert found == [], "texts of libstdc++'s console terminate handler in the exe"


def check_pe_checksum(build):
    # The installer refuses to run when this does not hold.
    assert hex(build.exe.pe.OPTIONAL_HEADER.CheckSum) == hex(build.exe.pe.generate_checksum()), \
        "header checksum against the one the file's bytes give"


# Every check of the exe as a whole; check_pack_item runs once per pack item.
EXE_CHECKS = [
    check_machine,
    check_pe_format,
    check_subsystem,
    check_imports,
    check_resource_names_upper_case,
    check_pack_manifest_lines,
    check_pack_manifest,
    check_pack_holds_nothing_else,
    check_version_fixed_info,
    check_version_strings,
    check_version_translation,
    check_icon_group,
    check_icon_images,
    check_window_description,
    check_manifest_execution_level,
    check_manifest_common_controls,
    check_manifest_dpi_aware,
    check_own_terminate_handler,
    check_pe_checksum,
]


def check_id(check):
    return check.__name__.removeprefix("check_")


def pack_item_id(item):
    return "pack_item[%s]" % item.line


def all_checks(build):
    """[(id, check taking no arguments)] for every check of build, pack items
    included; the ids are those of the layout tests' cases."""
    return ([(check_id(check), functools.partial(check, build)) for check in EXE_CHECKS]
            + [(pack_item_id(item), functools.partial(check_pack_item, build, item)) for item in build.pack.items()])
