#!/usr/bin/env python3
# Build step: turns the first image of icons/icon.ico into the window icon's pixel array.
#
#   embed_window_icon.py ICO TEMPLATE OUTPUT [--size N]
#
# Reads the first icon directory entry, decodes its PNG (8-bit RGBA, any of the five row filters)
# and fills TEMPLATE's @@WIDTH@@, @@HEIGHT@@ and @@PIXELS@@ to write OUTPUT. Runs on the build host
# with the standard library only, so a cross build for Windows needs no host compiler for it.
import argparse
import os
import pathlib
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class IconError(Exception):
    pass


def first_ico_image(ico: bytes) -> tuple[int, int, bytes]:
    """The directory's width and height of the first image, and its bytes."""
    if len(ico) < 6:
        raise IconError(f"file is {len(ico)} bytes, too short for an icon header")
    reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
    if reserved != 0 or kind != 1:
        raise IconError(f"not an icon file (reserved {reserved}, type {kind}; expected 0 and 1)")
    if count == 0:
        raise IconError("icon file holds no images")
    if len(ico) < 6 + 16 * count:
        raise IconError(f"icon directory of {count} entries runs past the end of the file")
    width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", ico, 6)
    if offset < 6 + 16 * count or offset + size > len(ico):
        raise IconError(f"first image (offset {offset}, {size} bytes) lies outside the "
                        f"{len(ico)}-byte file")
    # A byte cannot hold 256, so the format writes 0 for it.
    return width or 256, height or 256, ico[offset:offset + size]


def paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw: bytes, width: int, height: int) -> bytes:
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise IconError(f"PNG image data holds {len(raw)} bytes; {width}x{height} RGBA needs "
                        f"{height * (stride + 1)}")
    pixels, prev = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(4, stride):
                line[i] = (line[i] + line[i - 4]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - 4] if i >= 4 else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left, up_left = (line[i - 4], prev[i - 4]) if i >= 4 else (0, 0)
                line[i] = (line[i] + paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            raise IconError(f"PNG row {y} has unknown filter type {kind}")
        pixels += line
        prev = line
    return bytes(pixels)


def decode_png(data: bytes) -> tuple[int, int, bytes]:
    """Width, height and straight-alpha RGBA rows, top to bottom, of an 8-bit RGBA PNG."""
    if not data.startswith(PNG_SIGNATURE):
        raise IconError("first image is not a PNG (older bitmap entries are not supported)")
    pos, header, idat, ended = len(PNG_SIGNATURE), None, bytearray(), False
    while not ended:
        if pos + 12 > len(data):
            raise IconError("PNG ends before its IEND chunk")
        (length,) = struct.unpack_from(">I", data, pos)
        kind = data[pos + 4:pos + 8]
        if pos + 12 + length > len(data):
            raise IconError(f"PNG chunk {kind.decode(errors='replace')} runs past the image")
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        if crc != zlib.crc32(kind + body):
            raise IconError(f"PNG chunk {kind.decode(errors='replace')} fails its CRC check")
        if header is None and kind != b"IHDR":
            raise IconError("PNG does not start with IHDR")
        if kind == b"IHDR":
            if header is not None or length != 13:
                raise IconError("PNG has a malformed or second IHDR")
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
        elif kind == b"PLTE":
            pass  # only a suggestion for truecolour images
        elif kind[0] & 0x20 == 0:
            raise IconError(f"PNG has unknown critical chunk {kind.decode(errors='replace')}")
        pos += 12 + length
    width, height, depth, colour, compression, filtering, interlace = header
    if (depth, colour) != (8, 6):
        raise IconError(f"PNG is bit depth {depth}, colour type {colour}; expected 8-bit RGBA "
                        f"(colour type 6)")
    if compression != 0 or filtering != 0:
        raise IconError(f"PNG uses unknown compression {compression} or filter method {filtering}")
    if interlace != 0:
        raise IconError("PNG is interlaced; the icon must not be")
    if width == 0 or height == 0:
        raise IconError("PNG has no pixels")
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as error:
        raise IconError(f"PNG image data does not inflate: {error}") from None
    return width, height, unfilter(raw, width, height)


def read_window_icon(ico: bytes, size: int) -> tuple[int, int, bytes]:
    listed_width, listed_height, image = first_ico_image(ico)
    width, height, pixels = decode_png(image)
    if (width, height) != (listed_width, listed_height):
        raise IconError(f"first image is {width}x{height} but the directory says "
                        f"{listed_width}x{listed_height}")
    if (width, height) != (size, size):
        raise IconError(f"first image is {width}x{height}; the window icon must be {size}x{size}")
    return width, height, pixels


def render_source(template: str, width: int, height: int, pixels: bytes) -> str:
    rows = (", ".join(f"0x{b:02x}" for b in pixels[i:i + 16]) for i in range(0, len(pixels), 16))
    array = ",\n".join("    " + row for row in rows)
    for name in ("@@WIDTH@@", "@@HEIGHT@@", "@@PIXELS@@"):
        if name not in template:
            raise IconError(f"template lacks the {name} placeholder")
    return (template.replace("@@WIDTH@@", str(width)).replace("@@HEIGHT@@", str(height))
            .replace("@@PIXELS@@", array))


def main() -> int:
    parser = argparse.ArgumentParser(description="Embed the window icon from the icon file.")
    parser.add_argument("ico", type=pathlib.Path)
    parser.add_argument("template", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--size", type=int, default=32, help="required width and height")
    args = parser.parse_args()
    try:
        width, height, pixels = read_window_icon(args.ico.read_bytes(), args.size)
        source = render_source(args.template.read_text(encoding="utf-8"), width, height, pixels)
    except (IconError, OSError) as error:
        print(f"embed_window_icon: {args.ico}: {error}", file=sys.stderr)
        return 1
    # Written beside the target and renamed, so a failed run never leaves a half-written source.
    partial = args.output.with_name(args.output.name + ".part")
    partial.write_text(source, encoding="utf-8")
    os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
