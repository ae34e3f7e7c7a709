"""Reads the built Windows executable as the loader, Explorer and the Properties dialog would:
header, resources (icon group, version block, manifest) and imports; and the WebView2 SDK's
loader that the build puts beside it.

Usage: pe_resources_test.py EXE ICON_FILE IDENTITY_HEADER MANIFEST SDK_WEBVIEW2_LOADER
"""
import pathlib
import re
import struct
import sys
import unittest

import pefile

EXE, ICO, IDENTITY, MANIFEST, SDK_LOADER = sys.argv[1:6]
del sys.argv[1:6]

LANG_EN_US = 1033
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

# Every DLL the program may import: parts of Windows itself, present on every installation.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "normaliz.dll", "ole32.dll", "shcore.dll", "shell32.dll", "user32.dll",
}

# The known DLLs of Windows 10 and 11 (the KnownDLLs key under
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager): the loader maps them from System32
# whatever the search path, so a file of the same name beside the program (a downloads folder) is
# never loaded in their place. Any other DLL imported at load time is looked for in the program's
# folder first.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}
# DLLs that the manifest binds to a side-by-side assembly of the system (from its WinSxS store), by
# the assembly's name.
MANIFEST_BOUND = {"comctl32.dll": "Microsoft.Windows.Common-Controls"}


def identity(name):
    text = pathlib.Path(IDENTITY).read_text(encoding="utf-8")
    match = re.search(r"constexpr std::string_view %s = \"([^\"]*)\";" % name, text)
    assert match, name
    return match.group(1)


def read_ico(path):
    """The directory entries and image bytes of an .ico file, in file order."""
    data = pathlib.Path(path).read_bytes()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert (reserved, kind) == (0, 1)
    entries = []
    for i in range(count):
        width, height, colours, res, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append(dict(width=width, height=height, colours=colours, reserved=res, planes=planes, bits=bits,
                            image=data[offset:offset + size]))
    return entries


class PeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE)
        cls.resources = {}
        for kind in cls.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for entry in kind.directory.entries:
                for language in entry.directory.entries:
                    cls.resources[(kind.id, entry.id, language.id)] = language

    def data(self, kind, ident):
        entry = self.resources[(kind, ident, LANG_EN_US)]
        return self.pe.get_data(entry.data.struct.OffsetToData, entry.data.struct.Size)

    def test_header(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertEqual((self.pe.OPTIONAL_HEADER.MajorSubsystemVersion,
                          self.pe.OPTIONAL_HEADER.MinorSubsystemVersion), (6, 0))

    def test_resource_directory_holds_exactly_the_four_kinds(self):
        icon_count = len(read_ico(ICO))
        expected = {(RT_ICON, i, LANG_EN_US) for i in range(1, icon_count + 1)}
        expected |= {(RT_GROUP_ICON, 32512, LANG_EN_US), (RT_VERSION, 1, LANG_EN_US), (RT_MANIFEST, 1, LANG_EN_US)}
        self.assertEqual(set(self.resources), expected)
        for key, entry in self.resources.items():
            self.assertEqual(entry.data.struct.CodePage, 0, key)

    def test_icon_group_is_the_ico_directory(self):
        ico = read_ico(ICO)
        group = self.data(RT_GROUP_ICON, 32512)
        self.assertEqual(struct.unpack_from("<HHH", group, 0), (0, 1, len(ico)))
        self.assertEqual(len(group), 6 + 14 * len(ico))
        sizes = []
        for i, image in enumerate(ico):
            width, height, colours, reserved, planes, bits, length, ident = struct.unpack_from("<BBBBHHIH", group,
                                                                                              6 + 14 * i)
            self.assertEqual(ident, i + 1)
            self.assertEqual((width, height, colours, reserved, planes, bits),
                             (image["width"], image["height"], 0, 0, 1, 32))
            icon = self.data(RT_ICON, ident)
            self.assertEqual(length, len(icon))
            # Each image is the ico's PNG as it is, never re-encoded as a bitmap.
            self.assertEqual(icon, image["image"])
            self.assertTrue(icon.startswith(b"\x89PNG\r\n\x1a\n"))
            sizes.append(width or 256)
        self.assertEqual(sizes, [32, 16, 24, 48, 64, 256])

    def test_version_block(self):
        version = identity("kVersion")
        major, minor, patch = (int(p) for p in re.match(r"(\d+)\.(\d+)\.(\d+)", version).groups())
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual(fixed.Signature, 0xFEEF04BD)
        self.assertEqual(fixed.StrucVersion, 0x00010000)
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (major << 16 | minor, patch << 16))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), (major << 16 | minor, patch << 16))
        self.assertEqual((fixed.FileFlagsMask, fixed.FileFlags), (0x3F, 0))
        self.assertEqual((fixed.FileOS, fixed.FileType, fixed.FileSubtype), (0x00040004, 1, 0))
        self.assertEqual((fixed.FileDateMS, fixed.FileDateLS), (0, 0))

        tables = {}
        translations = []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    tables[table.LangID] = table.entries
            elif info.Key == b"VarFileInfo":
                translations = [v.entry for v in info.Var]
        company = identity("kIdentifier").split(".")[1]
        name = identity("kProductName").encode()
        self.assertEqual(tables, {b"000004b0": {
            b"CompanyName": company.encode(), b"FileDescription": name, b"FileVersion": version.encode(),
            b"ProductName": name, b"ProductVersion": version.encode()}})
        # Nothing under English (US): the table is language neutral.
        self.assertNotIn(b"040904b0", tables)
        self.assertEqual(translations, [{b"Translation": "0x0000 0x04b0"}])

    def test_version_strings_are_in_order_and_count_their_terminator(self):
        block = self.data(RT_VERSION, 1)
        keys = [b"CompanyName", b"FileDescription", b"FileVersion", b"ProductName", b"ProductVersion"]
        positions = [block.find(k.decode().encode("utf-16-le")) for k in keys]
        self.assertTrue(all(p > 0 for p in positions))
        self.assertEqual(positions, sorted(positions))
        # Each String: wLength, wValueLength (in characters, terminator counted), wType 1.
        for key, value in ((b"CompanyName", identity("kIdentifier").split(".")[1]),):
            start = block.find(key.decode().encode("utf-16-le")) - 6
            _, value_length, kind = struct.unpack_from("<HHH", block, start)
            self.assertEqual((value_length, kind), (len(value) + 1, 1))

    def test_manifest_is_the_fixed_text(self):
        manifest = self.data(RT_MANIFEST, 1)
        self.assertEqual(len(manifest), 334)
        self.assertEqual(manifest, pathlib.Path(MANIFEST).read_bytes())
        text = manifest.decode("ascii")
        self.assertNotIn("\n", text)
        self.assertFalse(text.startswith("<?xml"))
        self.assertEqual(
            text,
            ' <assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">  <dependency>  '
            '<dependentAssembly>  <assemblyIdentity  type="win32"  name="Microsoft.Windows.Common-Controls"  '
            'version="6.0.0.0"  processorArchitecture="*"  publicKeyToken="6595b64144ccf1df"  language="*"  />  '
            '</dependentAssembly>  </dependency>  </assembly> ')

    def test_imports_only_system_dlls_and_comctl32_at_load_time(self):
        imports = {entry.dll.decode().lower(): {i.name.decode() for i in entry.imports if i.name}
                   for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertLessEqual(set(imports), SYSTEM_DLLS, "not a system DLL")
        self.assertLessEqual({"TaskDialogIndirect", "SetWindowSubclass", "DefSubclassProc", "RemoveWindowSubclass"},
                             imports.get("comctl32.dll", set()))
        # No C++ runtime or threading DLL of the compiler: they are linked in.
        for dll in imports:
            self.assertFalse(dll.startswith(("libstdc++", "libgcc", "libwinpthread")), dll)

    def test_every_load_time_import_is_a_known_dll_or_bound_by_the_manifest(self):
        manifest = self.data(RT_MANIFEST, 1).decode("ascii")
        imported = [entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT]
        imported += [entry.dll.decode().lower() for entry in getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
        self.assertTrue(imported)
        for dll in imported:
            if dll in KNOWN_DLLS:
                continue
            self.assertIn(dll, MANIFEST_BOUND, "%s would be looked for beside the program first" % dll)
            self.assertIn('name="%s"' % MANIFEST_BOUND[dll], manifest, dll)

    def test_bcrypt_is_loaded_at_run_time_never_imported(self):
        imported = [entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT]
        delay_loaded = [entry.dll.decode().lower() for entry in getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
        self.assertNotIn("bcrypt.dll", imported + delay_loaded)
        # The program names it for LoadLibraryExW (from System32 only) and its export for GetProcAddress.
        image = pathlib.Path(EXE).read_bytes()
        self.assertIn("bcrypt.dll\0".encode("utf-16-le"), image)
        self.assertIn(b"BCryptGenRandom\0", image)

    def test_the_webview2_loader_is_loaded_at_run_time_never_imported(self):
        imported = [entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT]
        delay_loaded = [entry.dll.decode().lower() for entry in getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])]
        self.assertNotIn("webview2loader.dll", imported + delay_loaded)
        self.assertEqual(delay_loaded, [])
        # The program names the loader for LoadLibraryExW and its exports for GetProcAddress.
        image = pathlib.Path(EXE).read_bytes()
        self.assertIn("WebView2Loader.dll\0".encode("utf-16-le"), image)
        self.assertIn(b"GetAvailableCoreWebView2BrowserVersionString\0", image)

    def test_the_loader_beside_the_program_is_the_sdks_and_needs_only_system_dlls(self):
        beside = pathlib.Path(EXE).with_name("WebView2Loader.dll")
        self.assertTrue(beside.is_file(), beside)
        self.assertEqual(beside.read_bytes(), pathlib.Path(SDK_LOADER).read_bytes())
        loader = pefile.PE(str(beside))
        self.assertEqual(loader.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertTrue(loader.is_dll())
        exports = {symbol.name.decode() for symbol in loader.DIRECTORY_ENTRY_EXPORT.symbols if symbol.name}
        self.assertLessEqual({"GetAvailableCoreWebView2BrowserVersionString", "CreateCoreWebView2EnvironmentWithOptions",
                              "CompareBrowserVersions"}, exports)
        self.assertLessEqual({entry.dll.decode().lower() for entry in loader.DIRECTORY_ENTRY_IMPORT}, SYSTEM_DLLS)
        # Beside the program, it must not make the program's folder a place its own imports come from.
        loader_imports = {entry.dll.decode().lower() for entry in loader.DIRECTORY_ENTRY_IMPORT}
        loader_imports |= {entry.dll.decode().lower() for entry in getattr(loader, "DIRECTORY_ENTRY_DELAY_IMPORT", [])}
        self.assertLessEqual(loader_imports, KNOWN_DLLS)


if __name__ == "__main__":
    unittest.main()
