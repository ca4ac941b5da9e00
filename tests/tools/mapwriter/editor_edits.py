#!/usr/bin/env python3
"""Edits every level map as a designer does in the map editor and saves it
as the editor saves it, then converts each edited map:

  delete    the first object of the map (the lowest id of the level's
            objects) is deleted;
  duplicate the first folder is duplicated with its children (new ids from
            the map's next id, the copies linked to the folder's copy);
  reorder   the objects of every layer are put in the reverse order.

A deleted or duplicated map must convert, or be refused with the map's name
and the object (by id) or the level's missing hero or gate; a reordered map
must convert to the very bytes of the map as it was.

    editor_edits.py DATAGEN LEVELS_FOLDER [OUT_FOLDER]

With OUT_FOLDER the edited maps are kept there (one folder per edit, with
the tile set), for example to play their recorded runs:
    scripts/replay_level.sh OUT/delete/map1-3.tmx ...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

GROUP = re.compile(r'<objectgroup\b[^>]*\bname="([^"]*)"[^>]*?(/?)>')
OBJECT_START = re.compile(r'  <object id="(\d+)"[^>]*?(/?)>')
NOT_OBJECTS = {"protos", "terrain"}


def objects_of(text):
    """Each level object as (id, start, end, layer name) in file order."""
    found = []
    for group in GROUP.finditer(text):
        if group.group(1) in NOT_OBJECTS or group.group(2) == "/":
            continue
        end_of_group = text.find("</objectgroup>", group.end())
        at = group.end()
        while True:
            m = OBJECT_START.search(text, at, end_of_group)
            if not m:
                break
            end = m.end() if m.group(2) == "/" else text.find("</object>\n", m.end()) + len("</object>\n")
            start = text.rfind("\n", 0, m.start()) + 1
            found.append((int(m.group(1)), start, end, group.group(1)))
            at = end
    return found


def next_id(text):
    return int(re.search(r'nextobjectid="(\d+)"', text).group(1))


def delete_first(text):
    first = min(objects_of(text))
    return text[: first[1]] + text[first[2]:], first[0]


def duplicate_folder(text):
    objects = objects_of(text)
    folders = [o for o in objects if 'type="Folder"' in text[o[1]: o[2]].split(">", 1)[0]]
    if not folders:
        return None, None
    folder = folders[0]
    fresh = next_id(text)
    copies = {folder[0]: fresh}
    children = [o for o in objects
                if re.search(r'name="parent" type="object" value="%d"' % folder[0], text[o[1]: o[2]])]
    for child in children:
        copies[child[0]] = fresh + len(copies)

    def copy(o):
        body = text[o[1]: o[2]]
        body = body.replace('<object id="%d"' % o[0], '<object id="%d"' % copies[o[0]], 1)
        return re.sub(r'(name="parent" type="object" value=")%d"' % folder[0],
                      lambda m: m.group(1) + str(copies[folder[0]]) + '"', body)

    # Each copy goes after its original, in the original's layer; edits run
    # from the end of the file so that earlier offsets stay good.
    edits = sorted([(o[2], copy(o)) for o in [folder] + children], reverse=True)
    for at, body in edits:
        text = text[:at] + body + text[at:]
    text = text.replace('nextobjectid="%d"' % fresh, 'nextobjectid="%d"' % (fresh + len(copies)), 1)
    return text, folder[0]


def reorder(text):
    objects = objects_of(text)
    by_layer = {}
    for o in objects:
        by_layer.setdefault(o[3], []).append(o)
    out = text
    # Layers from the last, so earlier offsets stay good.
    for layer in sorted(by_layer.values(), key=lambda os_: os_[0][1], reverse=True):
        start, end = layer[0][1], layer[-1][2]
        bodies = [text[o[1]: o[2]] for o in layer]
        gaps = "".join(text[a[2]: b[1]] for a, b in zip(layer, layer[1:]))
        if gaps.strip():
            raise SystemExit("unexpected text between objects")
        out = out[:start] + "".join(reversed(bodies)) + out[end:]
    return out


def convert(datagen, tmx, target):
    run = subprocess.run([datagen, "--convert-level", tmx, target], capture_output=True, text=True)
    return run.returncode, run.stderr.strip()


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    datagen, levels = sys.argv[1], sys.argv[2]
    out = sys.argv[3] if len(sys.argv) == 4 else tempfile.mkdtemp()
    failures = 0
    counts = {"delete": [0, 0], "duplicate": [0, 0], "reorder": [0, 0]}
    maps = sorted(f for f in os.listdir(levels) if f.endswith(".tmx"))
    for edit in counts:
        os.makedirs(os.path.join(out, edit), exist_ok=True)
        shutil.copy(os.path.join(levels, "art.tsx"), os.path.join(out, edit, "art.tsx"))
    for name in maps:
        with open(os.path.join(levels, name), encoding="utf-8") as f:
            text = f.read()
        base = os.path.join(out, "original.map")
        code, message = convert(datagen, os.path.join(levels, name), base)
        if code != 0:
            print(f"{name}: the map as kept does not convert: {message}")
            failures += 1
            continue
        with open(base, "rb") as f:
            original = f.read()
        edited = {}
        edited["delete"] = delete_first(text)
        edited["duplicate"] = duplicate_folder(text)
        edited["reorder"] = (reorder(text), None)
        for edit, (body, object_id) in edited.items():
            if body is None:
                continue
            tmx = os.path.join(out, edit, name)
            with open(tmx, "w", encoding="utf-8") as f:
                f.write(body)
            target = os.path.join(out, edit, name[:-4] + ".map")
            code, message = convert(datagen, tmx, target)
            if code == 0:
                counts[edit][0] += 1
                if edit == "reorder":
                    with open(target, "rb") as f:
                        if f.read() != original:
                            print(f"{name}: reordered, it converts to other bytes")
                            failures += 1
                continue
            counts[edit][1] += 1
            named = f"{name}: " in message and (
                re.search(r"object \d+", message) or "no hero" in message or "no gate" in message)
            if edit == "reorder" or not named:
                print(f"{name}: {edit}: refused without its name and object: {message}")
                failures += 1
            else:
                print(f"{edit} {name} (object {object_id}) refused: {message}")
    for edit, (taken, refused) in counts.items():
        print(f"{edit}: {taken} maps convert, {refused} refused by name")
    if counts["reorder"][0] != len(maps):
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
