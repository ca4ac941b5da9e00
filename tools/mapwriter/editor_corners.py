#!/usr/bin/env python3
"""Rewrites the editor maps' object places from the game's place (the kind's
anchor: a warrior's feet, a coin's centre, a ladder rung moved by its
offsets) to the top left corner of the object's rectangle, where the editor
draws it, and marks the map so (the map property "object_places" set to
"corner"), which tells the converter to turn each corner back into the
game's place. Only the objects' x and y change: the map converts to the
very same level. A map already marked is left as it is, so the script can
be run again over maps that others added objects to in the old way.

    tools/mapwriter/editor_corners.py DATAGEN data/levels/*.tmx

DATAGEN (build/datagen) gives each kind's anchor (datagen --object-anchors).
"""
import re
import struct
import subprocess
import sys

MARKER = "object_places"
GROUP = re.compile(r'<objectgroup\b[^>]*\bname="([^"]*)"[^>]*?(/?)>')
OBJECT = re.compile(r'(  <object id="(\d+)")([^>]*?)(/?)>')
ATTRIBUTE = re.compile(r'\b(x|y|width|height|type|gid)="([^"]*)"')
PROPERTY = re.compile(r'<property name="([^"]*)"(?: type="([^"]*)")? value="([^"]*)"')
NOT_OBJECTS = {"protos", "terrain"}


def f32(value):
    """The value rounded to a float, as the converter stores a place."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def place_text(old_text, shift, base, tile_height):
    """The shortest text t of the corner for which the converter's
    float((base + shift) + (t - tile_height)) is the place the old text gave
    as float(base + (old - tile_height)): the corner lies shift before the
    place."""
    old = float(old_text)
    target = f32(base + (old - tile_height))
    if shift == 0:
        return old_text
    for precision in range(6, 18):
        text = "%.*g" % (precision, old - shift)
        if f32((base + shift) + (float(text) - tile_height)) == target:
            return text
    raise ValueError(f"no text for {old_text} shifted by {shift}")


def map_properties(text):
    head = text[: text.find("<objectgroup")] if "<objectgroup" in text else text
    return {m.group(1): m.group(3) for m in PROPERTY.finditer(head)}


def element_properties(text, start):
    """The properties of the object whose start tag begins at start."""
    end = text.find("</object>", start)
    close = text.find(">", start)
    if text[close - 1] == "/" or end < 0:
        return {}
    return {m.group(1): m.group(3) for m in PROPERTY.finditer(text, close, end)}


def convert(text, name, anchors):
    sizes = {kind: (float(w), float(h)) for kind, (_, w, h) in anchors.items()}
    props = map_properties(text)
    if MARKER in props:
        return text
    half_width = int(props["map_width"]) / 2.0
    half_height = float(props["water_line"]) if "water_line" in props else int(props["map_height"]) / 2.0

    # The protos' kinds by id, for objects that name a proto and no type.
    proto_type = {}
    groups = list(GROUP.finditer(text))
    for group in groups:
        if group.group(1) != "protos" or group.group(2) == "/":
            continue
        end = text.find("</objectgroup>", group.end())
        for found in OBJECT.finditer(text, group.end(), end):
            attrs = dict(ATTRIBUTE.findall(found.group(3)))
            proto_type[found.group(2)] = attrs.get("type", "")

    edits = []
    for group in groups:
        if group.group(1) in NOT_OBJECTS or group.group(2) == "/":
            continue
        end = text.find("</objectgroup>", group.end())
        for found in OBJECT.finditer(text, group.end(), end):
            attrs = dict(ATTRIBUTE.findall(found.group(3)))
            own = element_properties(text, found.start())
            kind = attrs.get("type") or proto_type.get(own.get("proto", ""), "") or "Plain"
            anchor = anchors.get(kind, (None,))[0]
            if anchor is None:
                raise SystemExit(f"{name}: object {found.group(2)} of the unknown kind '{kind}'")
            w = float(attrs.get("width", "0"))
            h = float(attrs.get("height", "0"))
            if w == 0 and h == 0 and "gid" not in attrs and "proto" not in own:
                # Placed by its type alone: its kind's usual size.
                w, h = sizes[kind]
            if anchor == "centre":
                dx, dy = w / 2, h / 2
            elif anchor == "feet":
                dx, dy = w / 2, h
            else:
                dx = -float(own.get("offset_x", "0"))
                dy = -float(own.get("offset_y", "0"))
            tile = h if "gid" in attrs else 0.0
            tag = found.group(3)
            if "x" in attrs:
                tag = re.sub(r'\bx="[^"]*"', 'x="%s"' % place_text(attrs["x"], dx, -half_width, 0.0), tag, count=1)
            elif dx != 0:
                tag += ' x="%s"' % place_text("0", dx, -half_width, 0.0)
            if "y" in attrs:
                tag = re.sub(r'\by="[^"]*"', 'y="%s"' % place_text(attrs["y"], dy, -half_height, tile), tag, count=1)
            elif dy != 0:
                tag += ' y="%s"' % place_text("0", dy, -half_height, tile)
            if tag != found.group(3):
                edits.append((found.start(3), found.end(3), tag))
    for start, end, tag in reversed(edits):
        text = text[:start] + tag + text[end:]

    # The marker, among the map's properties in their (sorted) order.
    at = text.find(" <properties>\n")
    if at < 0 or at > text.find("<objectgroup"):
        raise SystemExit(f"{name}: the map has no properties")
    line = f'  <property name="{MARKER}" value="corner"/>\n'
    body_start = at + len(" <properties>\n")
    body_end = text.find(" </properties>", body_start)
    lines = text[body_start:body_end].splitlines(keepends=True)
    lines.append(line)
    lines.sort(key=lambda l: re.search(r'name="([^"]*)"', l).group(1))
    return text[:body_start] + "".join(lines) + text[body_end:]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    listing = subprocess.run([sys.argv[1], "--object-anchors"], check=True, capture_output=True, text=True).stdout
    # Each kind's anchor and the size of one placed by its type alone.
    anchors = {}
    for line in listing.splitlines():
        if line.strip():
            kind, anchor, width, height = line.split()
            anchors[kind] = (anchor, width, height)
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        out = convert(text, path, anchors)
        if out != text:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(out)
            print(f"{path}: objects placed by their corners")


if __name__ == "__main__":
    main()
