"""Patched copies of the built exe (and of its payload), each with one fault
that the checks in exe_checks must catch."""

import os
import shutil
import struct
import typing

import pefile

from exe_checks import (CONSOLE_TERMINATE_TEXTS, FIXED_FIELDS, ICON_GROUP, LANG_GERMAN, LANG_NEUTRAL, MACHINES,
                        RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_RCDATA, RT_VERSION, STRING_TABLE, TRANSLATION,
                        WINDOW_NAME, align4, pack_item_id, version_child, version_root)


class FaultCase(typing.NamedTuple):
    name: str
    patch: typing.Callable  # patch(exe bytes as a bytearray, payload copy folder)
    cpu: str  # the build the copy is checked as
    must_fail: set  # ids of the checks that fail on the copy; every other check passes


def resource_data_offset(exe, rtype, name, language):
    _, data, _ = exe.places[(rtype, name, language)]
    return exe.file_offset(data.OffsetToData), data.Size


def flip_byte(raw, offset):
    raw[offset] ^= 0xFF


def replace_once(raw, start, end, old, new):
    assert len(old) == len(new)
    at = raw.find(old, start, end)
    if at < 0 or raw.find(old, at + 1, end) >= 0:
        raise RuntimeError("expected exactly one %r in the patched region" % old)
    raw[at:at + len(old)] = new


def align_to(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def append_section(exe, raw, content):
    """Adds a section holding content to the end of the image; returns its RVA."""
    pe = exe.pe
    header = pe.OPTIONAL_HEADER
    table_end = pe.sections[-1].get_file_offset() + 40
    if table_end + 40 > header.SizeOfHeaders or any(raw[table_end:table_end + 40]):
        raise RuntimeError("no room for another section header")
    last = max(pe.sections, key=lambda section: section.VirtualAddress)
    rva = align_to(last.VirtualAddress + max(last.Misc_VirtualSize, last.SizeOfRawData), header.SectionAlignment)
    file_at = align_to(len(raw), header.FileAlignment)
    raw_size = align_to(len(content), header.FileAlignment)
    raw[table_end:table_end + 40] = struct.pack("<8sIIIIIIHHI", b".patch", len(content), rva, raw_size,
                                                file_at, 0, 0, 0, 0, 0x40000040)  # initialized, readable
    set_word(raw, pe.FILE_HEADER.get_field_absolute_offset("NumberOfSections"), pe.FILE_HEADER.NumberOfSections + 1)
    set_word(raw, header.get_field_absolute_offset("SizeOfImage"),
             align_to(rva + len(content), header.SectionAlignment), "<I")
    raw.extend(bytes(file_at - len(raw)))
    raw.extend(content + bytes(raw_size - len(content)))
    return rva


def replace_resource(exe, raw, rtype, name, language, content):
    """Points the item's data entry at content placed in a new section."""
    _, data, _ = exe.places[(rtype, name, language)]
    rva = append_section(exe, raw, content)
    set_word(raw, data.get_field_absolute_offset("OffsetToData"), rva, "<I")
    set_word(raw, data.get_field_absolute_offset("Size"), len(content), "<I")


def restamp_checksum(raw):
    """Writes the checksum of the patched bytes, so that a case shows only its
    own fault."""
    pe = pefile.PE(data=bytes(raw), fast_load=True)
    set_word(raw, pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum"), pe.generate_checksum(), "<I")


def write_at(raw, offset, data):
    raw[offset:offset + len(data)] = data


def set_word(raw, offset, value, fmt="<H"):
    struct.pack_into(fmt, raw, offset, value)


def other_cpu(cpu):
    return "x86_64" if cpu == "i686" else "i686"


MANIFEST_HEAD = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                 b'<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">')
MANIFEST_TRUST = (b'<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>'
                  b'<requestedExecutionLevel level="%s"/></requestedPrivileges></security></trustInfo>')
MANIFEST_COMMON_CONTROLS = (b'<dependency><dependentAssembly><assemblyIdentity type="win32" '
                            b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" '
                            b'publicKeyToken="6595b64144ccf1df" language="*"/></dependentAssembly></dependency>')
MANIFEST_DPI = (b'<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
                b'<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>'
                b'<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>'
                b'</windowsSettings></application>')


def manifest_text(*pieces):
    return MANIFEST_HEAD + b"".join(pieces) + b"</assembly>"


def fault_cases(exe, pack, cpu):
    """[FaultCase] for the exe as parsed, the pack it was built from and the
    processor it was built for."""
    skin = next(item for item in pack.items() if item.type == "ZIP")
    sound = [item for item in pack.items() if item.type == "MP3"][-1]
    zip_line, zip_type, zip_name = skin
    mp3_line, mp3_type, mp3_name = sound
    skin_check, sound_check = pack_item_id(skin), pack_item_id(sound)
    version_offset, version_size = resource_data_offset(exe, RT_VERSION, 1, LANG_GERMAN)
    group_offset, _ = resource_data_offset(exe, RT_GROUP_ICON, ICON_GROUP, LANG_GERMAN)
    kernel32 = next(entry for entry in exe.pe.DIRECTORY_ENTRY_IMPORT if entry.dll.lower() == b"kernel32.dll")

    def imported_name(dll, name):
        """The file offset of an imported function's name."""
        entry = next(entry for entry in exe.pe.DIRECTORY_ENTRY_IMPORT if entry.dll.lower() == dll.lower().encode())
        imported = next(imported for imported in entry.imports if imported.name == name)
        return imported.name_offset
    fixed_start = version_offset + align4(6 + 2 * len("VS_VERSION_INFO\0"))
    fixed_flags = fixed_start + 4 * FIXED_FIELDS.index("dwFileFlags")
    version_region = (version_offset, version_offset + version_size)
    subsystem_offset = exe.pe.OPTIONAL_HEADER.get_field_absolute_offset("Subsystem")
    machine_offset = exe.pe.FILE_HEADER.get_field_absolute_offset("Machine")
    checksum_offset = exe.pe.OPTIONAL_HEADER.get_field_absolute_offset("CheckSum")

    def data_middle(rtype, name, language):
        offset, size = resource_data_offset(exe, rtype, name, language)
        return offset + size // 2

    def name_char(rtype, name, index):
        name_rva = exe.places[(rtype, name, LANG_GERMAN)][2]
        return exe.file_offset(name_rva + 2 + 2 * index)

    def language_id(rtype, name, language):
        lang_entry = exe.places[(rtype, name, language)][0]
        return lang_entry.struct.get_field_absolute_offset("Name")

    def flip_payload_file(payload_copy, line):
        path = os.path.join(payload_copy, "pack", line)
        with open(path, "r+b") as f:
            f.seek(os.path.getsize(path) // 2)
            byte = f.read(1)[0]
            f.seek(-1, os.SEEK_CUR)
            f.write(bytes([byte ^ 0xFF]))

    renamed = "Q" if mp3_name[0] != "Q" else "Z"
    company = next(string.text() for string in version_child(version_root(exe), "StringFileInfo").children[0].children
                   if string.key == "CompanyName")
    cases = [
        ("unchanged copy", lambda raw, _: None, cpu, set()),
        ("checked as the other build", lambda raw, _: None, other_cpu(cpu), {"machine", "pe_format"}),
        ("machine field of the other build",
         lambda raw, _: set_word(raw, machine_offset, MACHINES[other_cpu(cpu)][0]), cpu, {"machine"}),
        ("console subsystem", lambda raw, _: set_word(raw, subsystem_offset, 3), cpu, {"subsystem"}),
        ("imports a MinGW runtime DLL",
         lambda raw, _: write_at(raw, exe.file_offset(kernel32.struct.Name), b"libgcc.dll\0"), cpu, {"imports"}),
        ("imports a system DLL that is not a KnownDLL",
         lambda raw, _: write_at(raw, exe.file_offset(kernel32.struct.Name), b"COMCTL32.dll"), cpu, {"imports"}),
        ("imports a function Windows XP lacks",
         lambda raw, _: write_at(raw, imported_name("ADVAPI32.dll", b"RegCreateKeyExW"), b"RegDeleteKeyExW"), cpu,
         {"imports"}),
        ("pack manifest byte flipped",
         lambda raw, _: flip_byte(raw, data_middle("TXT", "CONTENTS", LANG_GERMAN)), cpu, {"pack_manifest"}),
        ("skin item byte flipped",
         lambda raw, _: flip_byte(raw, data_middle(zip_type, zip_name, LANG_GERMAN)), cpu,
         {skin_check}),
        ("sound file in the payload differs",
         lambda _, payload_copy: flip_payload_file(payload_copy, mp3_line), cpu, {sound_check}),
        ("skin item under another language",
         lambda raw, _: set_word(raw, language_id(zip_type, zip_name, LANG_GERMAN), 0x0409, "<I"), cpu,
         {skin_check, "pack_holds_nothing_else"}),
        ("sound item renamed",
         lambda raw, _: write_at(raw, name_char(mp3_type, mp3_name, 0), renamed.encode("utf-16-le")), cpu,
         {sound_check, "pack_holds_nothing_else"}),
        ("sound item name in lower case",
         lambda raw, _: write_at(raw, name_char(mp3_type, mp3_name, 0), mp3_name[0].lower().encode("utf-16-le")),
         cpu,
         {"resource_names_upper_case", sound_check, "pack_holds_nothing_else"}),
        ("version file flags set",
         lambda raw, _: set_word(raw, fixed_flags, 1, "<I"), cpu, {"version_fixed_info"}),
        ("version description changed",
         lambda raw, _: replace_once(raw, *version_region, "Brimlet Pack".encode("utf-16-le"),
                                     "Brimlet Pock".encode("utf-16-le")), cpu, {"version_strings"}),
        ("version company name blank",
         lambda raw, _: replace_once(raw, *version_region, company.encode("utf-16-le"),
                                     (" " * len(company)).encode("utf-16-le")), cpu, {"version_strings"}),
        ("version key renamed",
         lambda raw, _: replace_once(raw, *version_region, "Comments".encode("utf-16-le"),
                                     "Commentz".encode("utf-16-le")), cpu, {"version_strings"}),
        ("version string table of another language",
         lambda raw, _: replace_once(raw, *version_region, STRING_TABLE.encode("utf-16-le"),
                                     "040904E4".encode("utf-16-le")), cpu, {"version_strings"}),
        ("version translation changed",
         lambda raw, _: replace_once(raw, *version_region, TRANSLATION, struct.pack("<HH", 0x0407, 0x04B0)), cpu,
         {"version_translation"}),
        ("icon group lists 8-bit images",
         lambda raw, _: set_word(raw, group_offset + 6 + 6, 8), cpu, {"icon_group"}),
        ("icon group lists another image id",
         lambda raw, _: set_word(raw, group_offset + 6 + 12, 7), cpu, {"icon_group"}),
        ("icon image byte flipped",
         lambda raw, _: flip_byte(raw, data_middle(RT_ICON, 2, LANG_GERMAN)), cpu, {"icon_images"}),
        ("window description renamed class",
         lambda raw, _: replace_once(raw, *resource_data_offset_range(exe, RT_RCDATA, WINDOW_NAME, LANG_NEUTRAL),
                                     b"TForm1", b"TForm2"), cpu, {"window_description"}),
        ("manifest asks for administrator",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_TRUST % b"requireAdministrator", MANIFEST_DPI)), cpu,
         {"manifest_execution_level"}),
        ("manifest without execution level",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL, manifest_text(MANIFEST_DPI)), cpu,
         {"manifest_execution_level"}),
        ("manifest depends on common controls",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_COMMON_CONTROLS, MANIFEST_TRUST % b"asInvoker",
                                                       MANIFEST_DPI)),
         cpu, {"manifest_common_controls"}),
        ("manifest without DPI awareness",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_TRUST % b"asInvoker")),
         cpu, {"manifest_dpi_aware"}),
        ("manifest declaring DPI awareness is accepted",
         lambda raw, _: replace_resource(exe, raw, RT_MANIFEST, 1, LANG_NEUTRAL,
                                         manifest_text(MANIFEST_TRUST % b"asInvoker", MANIFEST_DPI)),
         cpu, set()),
    ] + [
        ("holds %r" % text.decode("ascii"),
         lambda raw, _, text=text: append_section(exe, raw, text + b"\0"), cpu, {"own_terminate_handler"})
        for text in CONSOLE_TERMINATE_TEXTS
    ] + [
        ("checksum left stale after a change in the DOS stub",
         lambda raw, _: replace_once(raw, 0, 0x100, b"DOS mode", b"DOS MODE"), cpu, {"pe_checksum"}),
        ("checksum field zeroed", lambda raw, _: set_word(raw, checksum_offset, 0, "<I"), cpu, {"pe_checksum"}),
        ("checksum one off", lambda raw, _: set_word(raw, checksum_offset, exe.pe.OPTIONAL_HEADER.CheckSum + 1, "<I"),
         cpu, {"pe_checksum"}),
    ]
    return [FaultCase(*case) for case in cases]


def resource_data_offset_range(exe, rtype, name, language):
    offset, size = resource_data_offset(exe, rtype, name, language)
    return offset, offset + size


def copy_payload(payload, into):
    for part in ("pack", "icon"):
        shutil.copytree(os.path.join(payload, part), os.path.join(into, part))
    return into



def write_patched_copy(case, exe, exe_path, payload, folder):
    """Writes the case's copies of the exe (parsed as exe from exe_path) and of
    the payload into folder; returns (copy of the exe, copy of the payload)."""
    payload_copy = copy_payload(payload, os.path.join(folder, "payload"))
    raw = bytearray(exe.raw)
    case.patch(raw, payload_copy)
    if "pe_checksum" not in case.must_fail:
        restamp_checksum(raw)
    patched = os.path.join(folder, os.path.basename(exe_path))
    with open(patched, "wb") as f:
        f.write(raw)
    return patched, payload_copy
