#!/usr/bin/python3
"""Release checks of HeliCrew.asi: what a player's machine must have to load it, the hardening
a loader expects, and what its file properties say it is.

usage: check_pe.py HeliCrew.asi VERSION

Reads the image with pefile (Debian's python3-pefile). Prints one line per check and, for each
failed one, what is wrong; exits 1 when any check fails."""

import sys

import pefile

from release_checks import RunChecks

SCRIPT_HOOK = "scripthookv.dll"
# The script hook's six functions, under the decorated names it exports them by.
SCRIPT_HOOK_FUNCTIONS = {
    "?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z",
    "?scriptUnregister@@YAXPEAUHINSTANCE__@@@Z",
    "?scriptWait@@YAXK@Z",
    "?nativeInit@@YAX_K@Z",
    "?nativePush64@@YAX_K@Z",
    "?nativeCall@@YAPEA_KXZ",
}
# Besides the script hook, only DLLs that every Windows has: no runtime a player must install.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}

IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_NT_OPTIONAL_HDR64_MAGIC = 0x20B
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_FILE_DLL = 0x2000
HARDENING_FLAGS = {
    "dynamic base (ASLR)": 0x0040,
    "NX compatibility (DEP)": 0x0100,
    "high-entropy addresses": 0x0020,
}


def Text(raw):
    return raw.decode("ascii", "replace") if isinstance(raw, bytes) else str(raw)


def CheckFormat(pe, version):
    problems = []
    if pe.FILE_HEADER.Machine != IMAGE_FILE_MACHINE_AMD64:
        problems.append(f"machine is 0x{pe.FILE_HEADER.Machine:04x}, not x86-64 (0x8664)")
    if pe.OPTIONAL_HEADER.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC:
        problems.append(f"optional header magic is 0x{pe.OPTIONAL_HEADER.Magic:03x}, not PE32+ (0x20b)")
    if not pe.FILE_HEADER.Characteristics & IMAGE_FILE_DLL:
        problems.append("the image is not marked as a DLL")
    return problems


def Listed(names, most=6):
    names = sorted(names)
    more = f" and {len(names) - most} more" if len(names) > most else ""
    return ", ".join(names[:most]) + more


def ImportedNames(entry):
    return {Text(i.name) if i.name is not None else f"ordinal {i.ordinal}" for i in entry.imports}


def CheckImports(pe, version):
    problems = []
    hook_names = None
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = Text(entry.dll)
        names = ImportedNames(entry)
        if dll.lower() == SCRIPT_HOOK:
            hook_names = (hook_names or set()) | names
        elif dll.lower() not in SYSTEM_DLLS:
            problems.append(f"imports from {dll} ({Listed(names)}), which a player's machine may not have: "
                            "only KERNEL32.dll, msvcrt.dll and the script hook")
    for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
        problems.append(f"delay-loads {Text(entry.dll)}: only ordinary imports of system DLLs")
    if hook_names is None:
        problems.append("imports nothing from ScriptHookV.dll")
    else:
        for name in sorted(SCRIPT_HOOK_FUNCTIONS - hook_names):
            problems.append(f"does not import {name} from ScriptHookV.dll")
        for name in sorted(hook_names - SCRIPT_HOOK_FUNCTIONS):
            problems.append(f"imports {name} from ScriptHookV.dll, which the script hook does not export")
    return problems


def CheckHardening(pe, version):
    problems = []
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for name, bit in HARDENING_FLAGS.items():
        if not flags & bit:
            problems.append(f"DLL characteristics 0x{flags:04x} lack {name} (0x{bit:04x})")
    # A DLL that may be moved needs its relocations: without them the loader cannot place it
    # at a random address, whatever the flag says.
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if pe.FILE_HEADER.Characteristics & IMAGE_FILE_RELOCS_STRIPPED or relocations.Size == 0:
        problems.append("the image has no base relocations, so it cannot be loaded at a random address")
    return problems


def CheckExports(pe, version):
    # The loader calls the entry point, the script hook is handed ScriptMain at registration:
    # nobody looks anything up by name, and every export would be an unintended interface.
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    symbols = exports.symbols if exports else []
    if not symbols:
        return []
    names = [Text(s.name) if s.name is not None else f"ordinal {s.ordinal}" for s in symbols]
    return [f"exports {len(names)} symbol(s), the loader needs none: {Listed(names)}"]


def CheckVersion(pe, version):
    numbers = [int(part) for part in version.split(".")]
    numbers += [0] * (4 - len(numbers))
    expected_ms, expected_ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        return ["the image has no version resource"]
    problems = []
    fixed = pe.VS_FIXEDFILEINFO[0]
    for what in ("FileVersion", "ProductVersion"):
        ms, ls = getattr(fixed, what + "MS"), getattr(fixed, what + "LS")
        if (ms, ls) != (expected_ms, expected_ls):
            problems.append(f"{what} is {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}, the project's "
                            f"version is {version}")
    strings = {}
    for info in pe.FileInfo[0] if getattr(pe, "FileInfo", None) else []:
        for table in getattr(info, "StringTable", []):
            strings.update({Text(k): Text(v) for k, v in table.entries.items()})
    expected_strings = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": "HeliCrew",
        "OriginalFilename": "HeliCrew.asi",
    }
    for key, expected in expected_strings.items():
        if strings.get(key) != expected:
            problems.append(f'version text {key} is "{strings.get(key, "(missing)")}", not "{expected}"')
    return problems


def CheckTimeStamps(pe, version):
    # Any time written at build time makes two builds of the same source differ.
    stamps = {"the file header": pe.FILE_HEADER.TimeDateStamp}
    if getattr(pe, "DIRECTORY_ENTRY_EXPORT", None):
        stamps["the export directory"] = pe.DIRECTORY_ENTRY_EXPORT.struct.TimeDateStamp
    if getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None):
        stamps["the resource directory"] = pe.DIRECTORY_ENTRY_RESOURCE.struct.TimeDateStamp
    problems = [f"{where} carries the time stamp 0x{stamp:08x}" for where, stamp in stamps.items() if stamp]
    if getattr(pe, "DIRECTORY_ENTRY_DEBUG", None):
        problems.append("the image has a debug directory (time stamps, build paths): it is not stripped")
    return problems


CHECKS = [
    ("PE32+ DLL for x86-64", CheckFormat),
    ("imports: the script hook's six functions, otherwise only system DLLs", CheckImports),
    ("hardening: dynamic base, NX compatibility, high-entropy addresses", CheckHardening),
    ("exports: none", CheckExports),
    ("version resource matches the project version", CheckVersion),
    ("no build time stamps", CheckTimeStamps),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, version = sys.argv[1], sys.argv[2]
    try:
        pe = pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        print(f"FAIL: {path} cannot be read as a PE image: {error}")
        return 1

    def Run(check):
        try:
            problems = check(pe, version)
        except (AttributeError, IndexError, pefile.PEFormatError) as error:
            problems = [f"its structures cannot be read: {error!r}"]
        return [f"{path}: {problem}" for problem in problems]

    return RunChecks(CHECKS, Run, fatal={CheckFormat: "the other checks read a PE32+ DLL: not run"})


if __name__ == "__main__":
    sys.exit(main())
