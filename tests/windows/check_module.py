"""Checks from Linux what Windows and its hosts read from a built VST3 module: machine type,
exported entry points, imported DLLs and the version resource. Prints one line per check and a
closing count; exits non-zero when a check fails."""

import argparse
import sys

import pefile

MACHINES = {
    "x86_64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
    "x86": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
}

# The 32-bit module also carries MSVC's decorated name, which some hosts look up.
EXPORTS = {
    "x86_64": {"GetPluginFactory", "InitDll", "ExitDll"},
    "x86": {"GetPluginFactory", "_GetPluginFactory@0", "InitDll", "ExitDll"},
}

# DLLs every Windows installation has. Anything else (libstdc++-6.dll, libgcc_s_*.dll,
# libwinpthread-1.dll, zlib1.dll, ...) would be missing on a user's machine.
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "comctl32.dll", "d2d1.dll", "d3d11.dll", "dwrite.dll",
    "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll",
}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, condition, what, detail=""):
        if condition:
            self.passed += 1
            print(f"PASS: {what}")
        else:
            self.failed += 1
            print(f"FAIL: {what}" + (f" -- {detail}" if detail else ""))
        return condition


def version_strings(pe):
    strings = {}
    for file_info in getattr(pe, "FileInfo", []):
        for entry in file_info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def fixed_version(high, low):
    return [high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--module", required=True)
    parser.add_argument("--arch", required=True, choices=sorted(MACHINES))
    parser.add_argument("--company", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("--file-version", required=True)
    parser.add_argument("--file-version-numbers", required=True, help="four numbers, comma-separated")
    args = parser.parse_args()

    print(f"Checking {args.module} ({args.arch})")
    checks = Checks()
    pe = pefile.PE(args.module, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY[f"IMAGE_DIRECTORY_ENTRY_{name}"] for name in ("EXPORT", "IMPORT", "RESOURCE")])

    checks.check(pe.FILE_HEADER.Machine == MACHINES[args.arch], f"machine type is {args.arch}",
                 f"machine is {pe.FILE_HEADER.Machine:#06x}")
    checks.check(pe.is_dll(), "file is a DLL")

    export_directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    exports = {symbol.name.decode() for symbol in export_directory.symbols
               if symbol.name} if export_directory else set()
    expected_exports = EXPORTS[args.arch]
    checks.check(exports == expected_exports, "exports exactly " + ", ".join(sorted(expected_exports)),
                 f"missing {sorted(expected_exports - exports)}, extra {sorted(exports - expected_exports)}")

    imports = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    foreign = sorted(imports - SYSTEM_DLLS)
    checks.check(bool(imports) and not foreign, "imports only Windows system DLLs",
                 f"also imports {foreign}")

    strings = version_strings(pe)
    expected_strings = {
        "CompanyName": args.company,
        "FileDescription": args.product,
        "ProductName": args.product,
        "FileVersion": args.file_version,
        "ProductVersion": args.file_version,
    }
    for key, expected in expected_strings.items():
        checks.check(strings.get(key) == expected, f'version resource {key} is "{expected}"',
                     f"found {strings.get(key)!r}")

    expected_numbers = [int(number) for number in args.file_version_numbers.split(",")]
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    file_numbers = fixed_version(fixed.FileVersionMS, fixed.FileVersionLS) if fixed else None
    product_numbers = fixed_version(fixed.ProductVersionMS, fixed.ProductVersionLS) if fixed else None
    dotted = ".".join(map(str, expected_numbers))
    checks.check(file_numbers == expected_numbers, f"fixed file version is {dotted}", f"found {file_numbers}")
    checks.check(product_numbers == expected_numbers, f"fixed product version is {dotted}",
                 f"found {product_numbers}")

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
