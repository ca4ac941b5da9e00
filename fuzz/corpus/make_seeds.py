#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets whose formats are small enough
to build by hand: crash_map, http_response, mod_val_source and
property_block (each into fuzz/corpus/<target>/). Every seed is a small,
valid input of the target's own layout (see the comment at the top of
fuzz/<target>.cpp). Run it again after changing a layout:
    python3 fuzz/corpus/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- crash_map: a linker map, then optionally 0x01 and a report to name.

def symbol_line(address, name):
    return (" " + address).ljust(21) + name + "  00401000 f   main.obj"


def line_entry(line, address):
    return "%6d %s" % (line, address)


LINKER_MAP = (
    " Address         Publics by Value              Rva+Base       Lib:Object\r\n\r\n"
    + symbol_line("0001:00001000", "_main") + "\r\n"
    + symbol_line("0001:00002000", "_ZN4Orvo4Game6UpdateEv") + "\r\n"
    + symbol_line("0002:00000010", "_gTable") + "\r\n"
    + "Line numbers for main.obj(C:\\src\\main.cpp) segment .text\r\n"
    + line_entry(10, "0001:00001000") + line_entry(12, "0001:00001008")
    + line_entry(15, "0001:00002000") + line_entry(16, "0001:00002004") + "\r\n"
)

write("crash_map", "map_and_report.txt",
      LINKER_MAP + "\x01Exception: Access Violation\r\nLogical Address: 0001:00001010\r\n"
      "Stack: 0001:00002000 0002:00000014 at 0002:0010\r\n")
write("crash_map", "map_only.txt", LINKER_MAP)
write("crash_map", "lines_only.txt",
      "Line numbers for x.obj(D:\\a b.cpp) segment .text\n"
      + line_entry(7, "0001:00000100") + line_entry(8, "0001:00000104")
      + line_entry(9, "0001:00000108") + line_entry(10, "0001:0000010C")
      + "\n\x01Logical Address: 0001:00000106\r\n")

# ---- http_response: one byte choosing the piece size (byte % 17 + 1), then
# the response's bytes.
write("http_response", "length.bin",
      b"\x00HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello")
write("http_response", "chunked.bin",
      b"\x03HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      b"5\r\nhello\r\n4;x=1\r\n abc\r\n0\r\n\r\n")
write("http_response", "to_the_close.bin", b"\x10HTTP/1.0 200 OK\r\nServer: test\r\n\r\nall of it")
write("http_response", "redirect.bin",
      b"\x07HTTP/1.1 302 Found\r\nLocation: http://elsewhere.test/\r\nContent-Length: 0\r\n\r\n")
write("http_response", "not_found.bin", b"\x01HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!")

# ---- mod_val_source: text scanned for records (the tag, then
# "file<use>,<line>" and a NUL) and parsed as a source whose uses sit on
# lines 1 to 16.
TAG = b"ORVOMODVAL"
SOURCE = (b"int a = M(0x1F); // M(2)\n"
          b"const char* s = \"x\\\"M(3)\"; float f = M(-2.5f);\n"
          b"/* M(4) */ auto t = M(\"a\\tb\");\n"
          b"int k = M(VK_SPACE);\n")
write("mod_val_source", "source.cpp", SOURCE)
write("mod_val_source", "records_and_source.bin",
      b"\x01" + b"\x00" * 15 + TAG + b"fuzz.cpp1,1\x00" + b"\x00" * 2
      + b"\x01" + b"\x00" * 15 + TAG + b"fuzz.cpp2,2\x00\n" + SOURCE)
write("mod_val_source", "strings.cpp",
      b"const char* a = M(\"plain\");\nconst char* b = M(\"quote \\\" and \\\\ and \\n\");\n"
      b"double d = M(1e3);\nint n = M(-7);\n")

# ---- property_block: two bytes naming the block's end (counted from the
# third byte), then one layer record: the instance header (parent number,
# four corners of seven colour bytes), the layer's name, its member numbers,
# then property records (id, type code, value).
TYPE_I32, TYPE_U16, TYPE_U8, TYPE_FLOAT, TYPE_STRING = 1, 5, 6, 7, 9


def prop(pid, code, value):
    head = struct.pack("<HB", pid, code)
    if code == TYPE_STRING:
        return head + value + b"\x00"
    fmt = {TYPE_I32: "<i", TYPE_U16: "<H", TYPE_U8: "<B", TYPE_FLOAT: "<f"}[code]
    return head + struct.pack(fmt, value)


def layer_record(name, members, props):
    header = struct.pack("<h", -1) + bytes([255, 255, 255, 255, 0, 0, 0]) * 4
    body = header + name + b"\x00" + struct.pack("<H", len(members))
    body += b"".join(struct.pack("<H", m) for m in members)
    block = b"".join(props)
    return struct.pack("<H", len(body) + len(block)) + body + block


write("property_block", "layer.bin", layer_record(b"player", [1, 2], [
    prop(49, TYPE_FLOAT, 0.5), prop(50, TYPE_FLOAT, 1.0),     # parallax x, y
    prop(39, TYPE_FLOAT, 120.0), prop(40, TYPE_FLOAT, -40.0),  # x, y
    prop(43, TYPE_FLOAT, 64.0), prop(44, TYPE_FLOAT, 32.0),    # width, height
]))
write("property_block", "proto.bin", layer_record(b"sky", [], [
    prop(12, TYPE_STRING, b"data\\images\\cloud.png"), prop(13, TYPE_STRING, b"cloud2"),
    prop(10, TYPE_U8, 2), prop(14, TYPE_U8, 200), prop(17, TYPE_U8, 128),
    prop(8, TYPE_U8, 1), prop(45, TYPE_FLOAT, 90.0), prop(52, TYPE_I32, 3),
]))
write("property_block", "unknown_ids.bin", layer_record(b"front", [3], [
    prop(900, TYPE_U16, 7), prop(901, TYPE_I32, -1), prop(902, TYPE_STRING, b"skipped"),
    prop(71, TYPE_U8, 1),
]))
