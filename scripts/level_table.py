#!/usr/bin/env python3
"""Prints the world's table of levels from the maps in data/levels.

Per level: its enemies (ground warriors, swimmers and riders placed in the
map), its enemy kinds, its bonus kinds (the placed coins' kinds), its trap
kinds and the update on which its recorded run reaches the gate; then the
medians and the kinds no level holds. Markdown, for docs/levels.md.

    scripts/level_table.py [--levels data/levels] [MAP ...]

MAP names levels (map1-3 or map1-3.tmx) to list only those; the medians
and the missing kinds are then over those levels.
"""
import argparse
import os
import re
import statistics
import sys
import xml.etree.ElementTree as ET

# The enemy types and the names of their kinds, in the game's kind order.
ENEMY_KINDS = {
    "Warrior": ["dog", "panda", "hyena", "archer", "hippo", "beaver", "hedgehog", "turtle", "jaguar"],
    "FishWarrior": ["fish", "shark", "bird", "jumping fish", "kamikaze"],
    "BombBird": ["bomb bird", "bird rider", "fish rider", "shark rider"],
}
BONUS_KINDS = ["coin", "big coin", "diamond 1", "diamond 2", "diamond 3", "diamond 4", "eye", "ring",
               "crown", "goblet", "star 1", "star 2", "life", "armour", "freeze", "sleep", "lava boots",
               "ice boots", "lucky star"]
TRAP_KINDS = ["acid", "cone", "lava cone", "lava volcano", "icicle", "snow volcano", "bullet", "cactus"]


def properties(element):
    found = {}
    props = element.find("properties")
    if props is not None:
        for prop in props.findall("property"):
            found[prop.get("name")] = prop.get("value")
    return found


def level_objects(path):
    """Every object of the map but the hidden protos, with its kind resolved
    through its proto: (type, kind or None)."""
    root = ET.parse(path).getroot()
    protos = {}
    placed = []
    for group in root.iter("objectgroup"):
        for obj in group.iter("object"):
            if group.get("name") == "protos":
                protos[obj.get("id")] = obj
            else:
                placed.append(obj)
    for obj in placed:
        own = properties(obj)
        kind = own.get("kind")
        if kind is None and own.get("proto") in protos:
            kind = properties(protos[own["proto"]]).get("kind")
        yield obj.get("type"), (int(kind) if kind is not None else 0)


def gate_update(runs, level):
    path = os.path.join(runs, level + ".txt")
    if not os.path.exists(path):
        return None
    with open(path) as run:
        match = re.search(r"reaches the gate on update (\d+)", run.readline())
    return int(match.group(1)) if match else None


def level_key(name):
    stage, number = re.match(r"map(\d+)-(\d+)", name).groups()
    return int(stage), int(number)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", default=os.path.join(os.path.dirname(__file__), "..", "data", "levels"))
    parser.add_argument("maps", nargs="*")
    args = parser.parse_args()
    names = sorted((f[:-4] for f in os.listdir(args.levels) if re.fullmatch(r"map\d+-\d+\.tmx", f)), key=level_key)
    if args.maps:
        wanted = {m[:-4] if m.endswith(".tmx") else m for m in args.maps}
        names = [n for n in names if n in wanted]
    runs = os.path.join(args.levels, "runs")

    print("| Level | Enemies | Enemy kinds | Bonus kinds | Trap kinds | Run (updates) |")
    print("|---|---|---|---|---|---|")
    counts, kind_counts = [], []
    all_enemies, all_bonuses, all_traps = set(), set(), set()
    for name in names:
        enemies, bonuses, traps = [], set(), set()
        for type_, kind in level_objects(os.path.join(args.levels, name + ".tmx")):
            if type_ in ENEMY_KINDS:
                enemies.append((type_, kind))
            elif type_ in ("StaticCoin", "DynamicCoin"):
                bonuses.add(kind)
            elif type_ == "Trap":
                traps.add(kind)
        kinds = sorted(set(enemies), key=lambda k: (list(ENEMY_KINDS).index(k[0]), k[1]))
        all_enemies |= set(kinds)
        all_bonuses |= bonuses
        all_traps |= traps
        counts.append(len(enemies))
        kind_counts.append(len(kinds))
        named = ", ".join(f"{ENEMY_KINDS[t][k]} {sum(1 for e in enemies if e == (t, k))}"
                          if k < len(ENEMY_KINDS[t]) else f"{t} {k}?" for t, k in kinds)
        gate = gate_update(runs, name)
        print(f"| {name} | {len(enemies)} | {len(kinds)}: {named} | {len(bonuses)}: "
              f"{', '.join(BONUS_KINDS[b] if b < len(BONUS_KINDS) else str(b) for b in sorted(bonuses))} | "
              f"{len(traps)}: {', '.join(TRAP_KINDS[t] if t < len(TRAP_KINDS) else str(t) for t in sorted(traps))} | {gate if gate is not None else 'none'} |")
    if not names:
        return 0
    print()
    print(f"Median over {len(names)} levels: {statistics.median(counts)} enemies, "
          f"{statistics.median(kind_counts)} enemy kinds a level.")
    missing_bonuses = [BONUS_KINDS[b] for b in range(len(BONUS_KINDS)) if b not in all_bonuses]
    missing_enemies = [ENEMY_KINDS[t][k] for t in ENEMY_KINDS for k in range(len(ENEMY_KINDS[t]))
                       if (t, k) not in all_enemies]
    missing_traps = [TRAP_KINDS[t] for t in range(len(TRAP_KINDS)) if t not in all_traps]
    print(f"Bonus kinds placed: {len(BONUS_KINDS) - len(missing_bonuses)} of {len(BONUS_KINDS)}"
          + (f" (none: {', '.join(missing_bonuses)})" if missing_bonuses else "") + ".")
    print(f"Enemy kinds placed: {len(all_enemies)} of {sum(len(k) for k in ENEMY_KINDS.values())}"
          + (f" (none: {', '.join(missing_enemies)})" if missing_enemies else "") + ".")
    print(f"Trap kinds placed: {len(TRAP_KINDS) - len(missing_traps)} of {len(TRAP_KINDS)}"
          + (f" (none: {', '.join(missing_traps)})" if missing_traps else "") + ".")
    return 0


if __name__ == "__main__":
    sys.exit(main())
