#!/usr/bin/env python3
"""Rewrites the editor maps' folder links from the folder's number in the
objects' order (an int property "parent": 1 for the first object by id) to
the folder's own object id (an object property, as the editor's object
picker writes it), so that deleting, copying or reordering objects keeps
each link on its folder. Only the "parent" lines change; a map already
linked by id is left as it is.

    tools/mapwriter/parent_links_by_id.py data/levels/*.tmx
"""
import re
import sys

GROUP = re.compile(r'<objectgroup\b[^>]*\bname="([^"]*)"[^>]*?(/?)>')
OBJECT = re.compile(r'<object id="(\d+)"')
PARENT = re.compile(r'(<property name="parent" )type="int" value="(-?\d+)"')
# Layers that hold no level objects.
NOT_OBJECTS = {"protos", "terrain"}


def convert(text, name):
    # Each object's id and where its element starts, layer by layer.
    objects = []
    groups = list(GROUP.finditer(text))
    for i, group in enumerate(groups):
        if group.group(1) in NOT_OBJECTS or group.group(2) == "/":
            continue
        end = text.find("</objectgroup>", group.end())
        for found in OBJECT.finditer(text, group.end(), end):
            objects.append((int(found.group(1)), found.start()))
    by_id = sorted(objects)
    number_to_id = {n + 1: object_id for n, (object_id, _) in enumerate(by_id)}

    def link(match):
        number = int(match.group(2))
        if number not in number_to_id:
            raise SystemExit(f"{name}: a parent {number} past the map's {len(by_id)} objects")
        return f'{match.group(1)}type="object" value="{number_to_id[number]}"'

    return PARENT.sub(link, text)


def main():
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        out = convert(text, path)
        if out != text:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(out)
            print(f"{path}: parent links by object id")


if __name__ == "__main__":
    main()
