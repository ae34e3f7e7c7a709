#!/usr/bin/env python3
# Tests of the build step that decodes the window icon from the icon file.
#
#   embed_window_icon_test.py PATH/TO/embed_window_icon.py
#
# The committed icon only exercises the filters its encoder happened to pick, so these tests build
# their own icons: every row filter, split image data, extra chunks, and broken files.
import importlib.util
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SCRIPT = pathlib.Path(sys.argv.pop(1)) if len(sys.argv) > 1 else None


def load_script():
    sys.dont_write_bytecode = True  # no __pycache__ beside the script in the source tree
    spec = importlib.util.spec_from_file_location("embed_window_icon", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


embed = load_script()


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    # Written out from the PNG definition, apart from the script's version.
    p = a + b - c
    distances = [(abs(p - a), 0, a), (abs(p - b), 1, b), (abs(p - c), 2, c)]
    return min(distances)[2]


def filter_row(kind: int, line: bytes, prev: bytes) -> bytes:
    out = bytearray()
    for i, x in enumerate(line):
        a = line[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predictor) & 0xFF)
    return bytes([kind]) + bytes(out)


def make_png(width, height, pixels, filters=lambda y: 0, *, depth=8, colour=6, interlace=0,
             idat_parts=1, extra=b"", raw=None) -> bytes:
    stride = width * 4
    if raw is None:
        rows, prev = [], bytes(stride)
        for y in range(height):
            line = pixels[y * stride:(y + 1) * stride]
            rows.append(filter_row(filters(y), line, prev))
            prev = line
        raw = b"".join(rows)
    packed = zlib.compress(raw)
    step = -(-len(packed) // idat_parts)
    idats = b"".join(chunk(b"IDAT", packed[i:i + step]) for i in range(0, len(packed), step))
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + idats + chunk(b"IEND", b""))


def make_ico(images) -> bytes:
    """images: (listed width, listed height, data) per entry."""
    directory, offset = b"", 6 + 16 * len(images)
    for width, height, data in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                                 offset)
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(d for _, _, d in images)


def noise(width, height, seed=7) -> bytes:
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(width * height * 4))


class DecodeTest(unittest.TestCase):
    def test_each_row_filter_decodes_to_the_original_pixels(self):
        pixels = noise(5, 6)
        cases = [(f"filter {kind} on every row", lambda y, k=kind: k) for kind in range(5)]
        cases.append(("a different filter on each row", lambda y: y % 5))
        for name, filters in cases:
            with self.subTest(name):
                png = make_png(5, 6, pixels, filters)
                self.assertEqual(embed.decode_png(png), (5, 6, pixels))

    def test_paeth_ties_go_to_left_then_up(self):
        # Second pixel of row 1, channel 0: left 0, up 3, up-left 1 ties up with up-left (take up).
        # Channel 1: left 3, up 0, up-left 1 ties left with up-left (take left).
        pixels = bytes([1, 1, 9, 9, 3, 0, 9, 9,
                        0, 3, 9, 9, 200, 100, 50, 25])
        png = make_png(2, 2, pixels, lambda y: 4 * y)
        self.assertEqual(embed.decode_png(png), (2, 2, pixels))

    def test_split_image_data_and_ancillary_chunks_are_accepted(self):
        pixels = noise(4, 4, seed=3)
        extra = chunk(b"gAMA", struct.pack(">I", 45455)) + chunk(b"tEXt", b"Comment\0x")
        png = make_png(4, 4, pixels, lambda y: 4, idat_parts=3, extra=extra)
        self.assertEqual(embed.decode_png(png), (4, 4, pixels))

    def test_first_icon_image_becomes_the_window_icon(self):
        first, second = noise(2, 2, seed=1), noise(3, 3, seed=2)
        ico = make_ico([(2, 2, make_png(2, 2, first, lambda y: 1)),
                        (3, 3, make_png(3, 3, second))])
        self.assertEqual(embed.read_window_icon(ico, 2), (2, 2, first))

    def test_a_256_pixel_entry_is_listed_as_zero(self):
        pixels = bytes(256 * 1 * 4)
        ico = make_ico([(256, 256, make_png(256, 1, pixels))])
        self.assertEqual(embed.first_ico_image(ico)[:2], (256, 256))


class RejectTest(unittest.TestCase):
    def test_broken_files_are_refused_with_a_reason(self):
        pixels = noise(2, 2)
        good = make_png(2, 2, pixels)
        bad_crc = bytearray(good)
        bad_crc[-20] ^= 0xFF  # inside the IDAT data
        bitmap = struct.pack("<IiiHH", 40, 2, 4, 1, 32) + bytes(24) + bytes(16)
        short_data = make_png(2, 2, b"", raw=b"\0" + bytes(8))
        bad_filter = make_png(2, 2, b"", raw=b"\5" + bytes(8) + b"\0" + bytes(8))
        cases = [
            ("empty file", b"", "too short"),
            ("cursor file", struct.pack("<HHH", 0, 2, 1) + bytes(16), "not an icon"),
            ("no images", struct.pack("<HHH", 0, 1, 0), "no images"),
            ("directory past the end", struct.pack("<HHH", 0, 1, 2) + bytes(16), "past the end"),
            ("image past the end", make_ico([(2, 2, good)])[:-5], "outside"),
            ("bitmap entry", make_ico([(2, 2, bitmap)]), "not a PNG"),
            ("bad CRC", make_ico([(2, 2, bytes(bad_crc))]), "CRC"),
            ("no IEND", make_ico([(2, 2, good[:-12])]), "IEND"),
            ("RGB without alpha", make_ico([(2, 2, make_png(2, 2, pixels, colour=2))]),
             "colour type 2"),
            ("16-bit samples", make_ico([(2, 2, make_png(2, 2, pixels, depth=16))]),
             "bit depth 16"),
            ("interlaced", make_ico([(2, 2, make_png(2, 2, pixels, interlace=1))]), "interlaced"),
            ("image data too short", make_ico([(2, 2, short_data)]), "needs"),
            ("unknown row filter", make_ico([(2, 2, bad_filter)]), "filter type 5"),
            ("unknown critical chunk",
             make_ico([(2, 2, make_png(2, 2, pixels, extra=chunk(b"ZZZZ", b"")))]), "critical"),
            ("directory and image disagree", make_ico([(3, 3, good)]), "directory says 3x3"),
            ("not the window icon's size", make_ico([(4, 4, make_png(4, 4, noise(4, 4)))]),
             "must be 2x2"),
        ]
        for name, ico, reason in cases:
            with self.subTest(name):
                with self.assertRaises(embed.IconError) as caught:
                    embed.read_window_icon(ico, 2)
                self.assertIn(reason, str(caught.exception))


class CommandTest(unittest.TestCase):
    TEMPLATE = "w=@@WIDTH@@ h=@@HEIGHT@@\n{\n@@PIXELS@@\n}\n"

    def run_script(self, ico: bytes):
        folder = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        (folder / "icon.ico").write_bytes(ico)
        (folder / "template.in").write_text(self.TEMPLATE)
        output = folder / "out.cpp"
        run = subprocess.run([sys.executable, str(SCRIPT), str(folder / "icon.ico"),
                              str(folder / "template.in"), str(output), "--size", "2"],
                             capture_output=True, text=True, check=False)
        return run, output

    def test_writes_every_byte_into_the_template(self):
        pixels = bytes(range(16))
        run, output = self.run_script(make_ico([(2, 2, make_png(2, 2, pixels, lambda y: 2))]))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(output.read_text(), "w=2 h=2\n{\n"
                         "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, "
                         "0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f\n}\n")

    def test_bad_icon_fails_the_build_step_and_writes_nothing(self):
        run, output = self.run_script(b"not an icon")
        self.assertEqual(run.returncode, 1)
        self.assertIn("icon.ico", run.stderr)
        self.assertFalse(output.exists())
        self.assertEqual(list(output.parent.glob("*.part")), [])


if __name__ == "__main__":
    unittest.main()
