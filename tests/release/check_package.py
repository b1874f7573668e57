#!/usr/bin/python3
"""Release checks of the package that pack.sh wrote: the zip's entries, their bytes and their
fixed times, SHA256SUMS, and the documents that name the version.

usage: check_package.py PACKAGE_DIR VERSION SOURCE_DIR DLL SOURCE_DATE_EPOCH

Prints one line per check and, for each failed one, what is wrong; exits 1 when any fails."""

import hashlib
import re
import sys
import time
import zipfile
from pathlib import Path

from release_checks import RunChecks

# What a player unpacks into the game folder, in the zip's order (by name).
ENTRIES = ["HeliCrew-LICENSE.txt", "HeliCrew-README.txt", "HeliCrew-controls.txt", "HeliCrew.asi", "HeliCrew.ini"]
# Every entry but the plugin is text, which a Windows editor shows as lines only with CR LF.
TEXT_ENTRIES = [name for name in ENTRIES if name != "HeliCrew.asi"]


def WithCrLf(data):
    """The bytes with every line ended by CR LF, the last one too, as pack.sh writes the text files."""
    return b"".join(line + b"\r\n" for line in data.splitlines())


class Release:
    def __init__(self, package, version, source, dll, epoch):
        self.package, self.version, self.source, self.dll = Path(package), version, Path(source), Path(dll)
        self.epoch = int(epoch)
        self.zip_path = self.package / f"HeliCrew-{version}.zip"

    def Origin(self, name):
        """What an entry holds, from the file it is a copy of (the text ones with CR LF line ends), or
        None for those the packer writes (readme, license)."""
        path = {
            "HeliCrew.asi": self.dll,
            "HeliCrew.ini": self.source / "release/HeliCrew.ini",
            "HeliCrew-controls.txt": self.source / "docs/controls.txt",
        }.get(name)
        if path is None:
            return None
        return path.read_bytes() if name == "HeliCrew.asi" else WithCrLf(path.read_bytes())


def CheckEntries(release):
    if not release.zip_path.is_file():
        return [f"{release.zip_path} is missing: the zip is named after the project version"]
    with zipfile.ZipFile(release.zip_path) as archive:
        names = archive.namelist()
    if names != ENTRIES:
        return [f"the zip holds {names}, not {ENTRIES}"]
    return []


def CheckEntryFields(release):
    # Zip times count in two-second steps, in no time zone: the packer writes them in UTC.
    expected_time = time.gmtime(release.epoch - release.epoch % 2)[:6]
    problems = []
    with zipfile.ZipFile(release.zip_path) as archive:
        for info in archive.infolist():
            if info.date_time != expected_time:
                problems.append(f"{info.filename} is dated {info.date_time}, not the source's {expected_time}")
            mode = info.external_attr >> 16
            if info.create_system != 3 or mode != 0o100644:
                problems.append(f"{info.filename} has mode {mode:o} from system {info.create_system}, not 100644 (Unix)")
            if info.extra:
                problems.append(f"{info.filename} carries {len(info.extra)} bytes of extra fields (owner, times)")
    return problems


def CheckContents(release):
    problems = []
    with zipfile.ZipFile(release.zip_path) as archive:
        for name in archive.namelist():
            data = archive.read(name)
            loose = release.package / name
            if not loose.is_file() or loose.read_bytes() != data:
                problems.append(f"the loose {name} beside the zip is missing or differs from the zip's")
            origin = release.Origin(name)
            if origin is not None and data != origin:
                problems.append(f"{name} in the zip differs from its source file")
        if "HeliCrew-LICENSE.txt" in archive.namelist():
            notice = archive.read("HeliCrew-LICENSE.txt")
            if not notice.startswith(WithCrLf((release.source / "LICENSE").read_bytes())):
                problems.append("HeliCrew-LICENSE.txt does not start with the project's LICENSE")
    return problems


def CheckLineEnds(release):
    problems = []
    with zipfile.ZipFile(release.zip_path) as archive:
        for name in TEXT_ENTRIES:
            data = archive.read(name)
            lone = len(re.findall(rb"(?<!\r)\n|\r(?!\n)", data))
            if lone or not data.endswith(b"\r\n"):
                problems.append(f"{name} has {lone} line ends that are not CR LF"
                                + ("" if data.endswith(b"\r\n") else ", and the last line does not end in CR LF"))
    return problems


# What a Windows player needs of the readme: which release it is, in which units the rappel
# height and speed are, how to check the download there, and the control list's file name.
def ReadmeNeeds(version):
    return [
        (f"Version {version}\r\n", f'"Version {version}" on a line of its own'),
        ("metres above the", "the height in metres"),
        ("metres per second", "the speed in metres per second"),
        (f"certutil -hashfile HeliCrew-{version}.zip SHA256", "the certutil command for the zip"),
        (f"Get-FileHash HeliCrew-{version}.zip", "the PowerShell command for the zip"),
        ("only the zip's line matters", "that beside the zip only the zip's line of SHA256SUMS matters"),
        ("HeliCrew-controls.txt", "the control list by its file name"),
    ]


def CheckReadme(release):
    with zipfile.ZipFile(release.zip_path) as archive:
        readme = archive.read("HeliCrew-README.txt").decode("utf-8")
    flat = re.sub(r"\s+", " ", readme)
    problems = ["the player readme still holds @VERSION@"] if "@VERSION@" in readme else []
    for text, what in ReadmeNeeds(release.version):
        if text not in (readme if "\r\n" in text else flat):
            problems.append(f"the player readme does not give {what}")
    return problems


def BindingRows(source):
    """The controls as the code's one table describes them (src/config/key_bindings.h, a row per
    line): (label, default number) in its order."""
    text = (source / "src/config/key_bindings.h").read_text()
    return [(label, int(default)) for label, default in
            re.findall(r'\{"([a-z ]+)", &KeyBindingsRecord::\w+, (-?\d+), "', text)]


def ControlNumbers(source):
    """Each control's name and number, from the control list that ships beside the plugin."""
    text = (source / "docs/controls.txt").read_text()
    return {name: int(number) for number, name in re.findall(r"(?m)^ *(\d+)  (INPUT_[A-Z0-9_]+) *$", text)}


def SettingLines(text):
    """The lines of a text that a settings file would read as "name = value", not comments: the
    name as the reader matches it (any case, '_' for a space) and the value."""
    found = []
    for line in text.splitlines():
        match = re.fullmatch(r"\s*([A-Za-z][A-Za-z_ ]*?)\s*=\s*(\S+)\s*", line)
        if match:
            found.append((match.group(1).lower().replace("_", " "), match.group(2)))
    return found


def CheckDefaults(release):
    rows = BindingRows(release.source)
    if not rows:
        return ["src/config/key_bindings.h holds no row of the controls' table, as this check reads it"]
    numbers = ControlNumbers(release.source)
    readme = (release.source / "README.md").read_text()
    with zipfile.ZipFile(release.zip_path) as archive:
        texts = {name: archive.read(name).decode("utf-8") for name in
                 ("HeliCrew.ini", "HeliCrew-README.txt", "HeliCrew-controls.txt")}
    texts["README.md's Settings section"] = readme.split("## Settings", 1)[-1].split("\n## ", 1)[0]
    problems = []
    for name, text in texts.items():
        given = SettingLines(text)
        labels = [label for label, _ in given]
        if labels != [label for label, _ in rows]:
            problems.append(f"{name} gives {labels}, not the code's controls {[label for label, _ in rows]} "
                            "in their order")
        for label, value in given:
            expected = dict(rows).get(label)
            number = int(value) if re.fullmatch(r"[+-]?\d+", value) else numbers.get(value.upper())
            if expected is not None and number != expected:
                problems.append(f'{name} gives "{label} = {value}", not the default of the code\'s table, {expected}')
    return problems


def CheckSums(release):
    sums_path = release.package / "SHA256SUMS"
    if not sums_path.is_file():
        return [f"{sums_path} is missing"]
    problems = []
    listed = {}
    for line in sums_path.read_text().splitlines():
        match = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line)
        if not match:
            problems.append(f'SHA256SUMS line "{line}" is not "<sum>  <file>"')
            continue
        listed[match.group(2)] = match.group(1)
    expected_names = [release.zip_path.name, "HeliCrew.asi"]
    if sorted(listed) != sorted(expected_names):
        problems.append(f"SHA256SUMS lists {sorted(listed)}, not {sorted(expected_names)}")
    for name, digest in listed.items():
        path = release.package / name
        if path.is_file() and hashlib.sha256(path.read_bytes()).hexdigest() != digest:
            problems.append(f"SHA256SUMS gives {name} a sum that is not its own")
    return problems


def CheckDocuments(release):
    problems = []
    changelog = release.source / "CHANGELOG.md"
    headings = [line for line in changelog.read_text().splitlines() if line.startswith("## ")] if changelog.is_file() else []
    top = re.match(r"## \[?([^\]\s]+)", headings[0]) if headings else None
    if not top or top.group(1) != release.version:
        found = f'"{headings[0]}"' if headings else "missing"
        problems.append(f"the top entry of CHANGELOG.md is {found}, not the release being built, {release.version}")
    readme = (release.source / "README.md").read_text()
    install = readme.split("## Install", 1)[-1].split("\n## ", 1)[0] if "## Install" in readme else ""
    if release.zip_path.name not in install:
        problems.append(f"the install section of README.md does not name {release.zip_path.name}")
    if not (release.source / "LICENSE").is_file():
        problems.append("LICENSE is missing")
    return problems


CHECKS = [
    ("zip: the five files, in the order of their names", CheckEntries),
    ("zip entries: the source's time, mode 644, no extra fields", CheckEntryFields),
    ("zip contents: the built DLL, the release files", CheckContents),
    ("zip text files: CR LF line ends only, the last line's too", CheckLineEnds),
    ("player readme: the version, the units, how to check the download on Windows, the control list", CheckReadme),
    ("defaults: HeliCrew.ini and the readmes give the controls of the code's table", CheckDefaults),
    ("SHA256SUMS: the zip and HeliCrew.asi", CheckSums),
    ("documents: CHANGELOG.md's top entry and README.md's install section name this version", CheckDocuments),
]


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    release = Release(*sys.argv[1:])
    return RunChecks(CHECKS, lambda check: check(release), fatal={CheckEntries: "the other checks read the zip: not run"})


if __name__ == "__main__":
    sys.exit(main())
