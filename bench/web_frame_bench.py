#!/usr/bin/env python3
"""The page's processor time per update side by side with the native program's.

    bench/web_frame_bench.py PAGE NATIVE_GAME GAMEDATA RUNS_FOLDER

Plays level 1-1 on the virtual clock twice in each, each time on one
processor core: its recorded run ("played") and the level left standing
("standing"). A run's processor time is that of every process of it (for the
page: Chromium's browser, renderer and helper processes); two runs of
different lengths are taken and their difference divided by the updates
between them, so that starting, loading and ending fall out. Prints
milliseconds of processor time per update (10 ms of game time) for both, their
ratio, and the page's download size, compressed (its .gz files, which the
serve command sends). The page's runs ask ?video=headless (the input
script drives only that window system), so nothing is drawn on its canvas,
and ?audio=off, as the native runs play without sound. Each page run starts
in a copy of a browser profile that visited the page once before (its
storage holds the data package, as a player's second visit finds it). Both play the same
data set: the page's package must hold GAMEDATA's data folder, byte for
byte, and the native runs read that folder alone, as the page does (the
page's package has no archive).
Prints the machine's load average before and after. ORVO_BENCH_CORE names
the core (by default the last one this process may run on),
ORVO_BENCH_RUNS=played or standing measures only that run.
ORVO_BENCH_ROUNDS=N measures N rounds, one after another, and then the
figures of the medians of each length's runs; ORVO_BENCH_BEFORE
names a second page folder (a build before a change), whose runs follow
PAGE's in each round, against the same native runs.
"""
import glob
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402

CORE = int(os.environ.get("ORVO_BENCH_CORE", str(max(os.sched_getaffinity(0)))))
# The recorded run ends at update 4790; the long runs take nearly all of it,
# so that the noise of the start (loading, mostly) weighs least per update.
SHORT, LONG = 700, 4700
TICKS = os.sysconf("SC_CLK_TCK")


def standing_script():
    return "1 wait-loading\n100 keydown 13\n101 keyup 13\n"


def same_data(page, gamedata):
    """Whether the page's data package holds GAMEDATA's data folder: every
    packed file of /game/data byte for byte the generated one, the level's
    map among them."""
    with open(os.path.join(page, "game-data.js")) as f:
        loader = f.read()
    packed = 0
    with open(os.path.join(page, "game.data"), "rb") as package:
        for match in re.finditer(r'\{"filename":\s*"([^"]+)",\s*"start":\s*(\d+),\s*"end":\s*(\d+)', loader):
            name = match.group(1)
            if not name.startswith("/game/data/"):
                continue
            start, end = int(match.group(2)), int(match.group(3))
            try:
                with open(os.path.join(gamedata, name[len("/game/"):]), "rb") as f:
                    ours = f.read()
            except OSError:
                return False
            package.seek(start)
            if package.read(end - start) != ours:
                return False
            packed += 1
    level = os.path.join(gamedata, "data", "maps", page_test.LEVEL + ".map")
    return packed > 0 and os.path.exists(level) and f'"/game/data/maps/{page_test.LEVEL}.map"' in loader


def tree_cpu(root):
    """The processor seconds of a process and all its descendants alive now."""
    children = {}
    stats = {}
    for path in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(path) as f:
                text = f.read()
        except OSError:
            continue
        pid = int(path.split("/")[2])
        fields = text[text.rindex(")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(pid)
        stats[pid] = (int(fields[11]) + int(fields[12])) / TICKS
    total, todo = 0.0, [root]
    while todo:
        pid = todo.pop()
        total += stats.get(pid, 0.0)
        todo += children.get(pid, [])
    return total


def native_cpu(game, gamedata, script, updates, work):
    play = tempfile.mkdtemp(dir=work, prefix=f"native-{updates}-")
    # The data folder alone, as the page has it (without the archive).
    os.symlink(os.path.join(gamedata, "data"), os.path.join(play, "data"))
    for ext in (".map", ".wrf"):
        with open(os.path.join(gamedata, "data", "maps", page_test.LEVEL + ext), "rb") as src:
            with open(os.path.join(play, "test" + ext), "wb") as dst:
                dst.write(src.read())
    with open(os.path.join(play, "script.txt"), "w") as f:
        f.write(script)
    env = dict(os.environ, ORVO_VIDEO="headless", ORVO_AUDIO="none", ORVO_3D="soft", HOME=play,
               XDG_CONFIG_HOME=os.path.join(play, "config"), XDG_DATA_HOME=os.path.join(play, "share"),
               XDG_RUNTIME_DIR=play)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([game, "--virtual-clock", "--input-script=script.txt", f"--quit-after={updates}"],
                   cwd=play, env=env, check=True, capture_output=True,
                   preexec_fn=lambda: os.sched_setaffinity(0, {CORE}))
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def page_query(script_name, updates):
    return "&".join(["level=" + page_test.LEVEL, "video=headless", "autoplay=1", "audio=off", "arg=--virtual-clock",
                     f"arg=--input-script={script_name}", f"arg=--quit-after={updates}"])


def warm_profile(url, script_name, work):
    """A browser profile that has visited the page once (a short run): its
    storage holds the data package, which a first visit downloads and then
    writes to the browser's storage, seconds of processor time in the
    browser's processes that would otherwise fall into a measured run, part of
    it after the run's end. Every measured run starts from a copy of it."""
    profile = tempfile.mkdtemp(dir=work, prefix="warm-")
    cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {CORE})
    browser = page_test.Browser(profile)
    try:
        browser.open(url + "?" + page_query(script_name, 200))
        browser.wait_for("return window.Module && Module.orvoEnded !== null", 1800, "the warming run's end")
    finally:
        browser.close()
        os.sched_setaffinity(0, cores)
    return profile


def page_cpu(url, script_name, updates, work, warm):
    """The processor seconds of the page playing the script (a path under
    the page) for that many updates, Chromium's processes all counted, in a
    copy of the warm profile."""
    profile = tempfile.mkdtemp(dir=work)
    os.rmdir(profile)
    shutil.copytree(warm, profile, symlinks=True)
    cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {CORE})  # chromedriver and Chromium inherit it
    browser = page_test.Browser(profile)
    try:
        start = tree_cpu(browser.driver.pid)
        browser.open(url + "?" + page_query(script_name, updates))
        browser.wait_for("return window.Module && Module.orvoEnded !== null", 1800, "the run's end")
        return tree_cpu(browser.driver.pid) - start
    finally:
        browser.close()
        os.sched_setaffinity(0, cores)
        shutil.rmtree(profile, ignore_errors=True)


def line_of(name, seconds, pages):
    """The per-update figures of a script from its runs' processor seconds
    by (side, updates)."""
    n = (seconds[("native", LONG)] - seconds[("native", SHORT)]) / (LONG - SHORT)
    line = f"{name:10} {n * 1000:10.3f}"
    for key in pages:
        p = (seconds[(key, LONG)] - seconds[(key, SHORT)]) / (LONG - SHORT)
        line += f" {p * 1000:10.3f} {p / n if n > 0 else float('nan'):6.2f}"
    return line


def main():
    page, game, gamedata, runs, work, files = page_test.folders(__doc__, "orvo-web-bench-")
    # ORVO_BENCH_BEFORE=PAGE: another build of the page (before a change),
    # measured in the same rounds, after each of PAGE's runs.
    before = os.environ.get("ORVO_BENCH_BEFORE")
    pages = {"page": page}
    if before:
        pages["before"] = os.path.abspath(before)
    for folder in pages.values():
        if not same_data(folder, gamedata):
            sys.exit(f"the data package of {folder} does not hold {gamedata}/data: pack the page from that data")
    scripts = {"played": page_test.run_script(os.path.join(runs, page_test.LEVEL + ".txt")),
               "standing": standing_script()}
    # ORVO_BENCH_RUNS=standing (or played) measures only that one.
    only = os.environ.get("ORVO_BENCH_RUNS")
    if only:
        scripts = {name: text for name, text in scripts.items() if name in only.split(",")}
    rounds = int(os.environ.get("ORVO_BENCH_ROUNDS", "1"))
    # The scripts in a folder of the same name beside each page.
    script_folders = [files] + [os.path.join(folder, os.path.basename(files)) for key, folder in pages.items()
                                if key != "page"]
    for folder in script_folders[1:]:
        os.makedirs(folder)
    for name, text in scripts.items():
        for folder in script_folders:
            with open(os.path.join(folder, name + ".txt"), "w") as f:
                f.write(text)
    servers = {key: page_test.serve(folder) for key, folder in pages.items()}
    try:
        first = f"{os.path.basename(files)}/{next(iter(scripts))}.txt"
        warm = {key: warm_profile(url, first, work) for key, (server, url) in servers.items()}
        print("load average (1, 5, 15 min): %.1f %.1f %.1f on %d processors" % (os.getloadavg() + (os.cpu_count(),)))
        header = "".join(f" {key + ' ms':>10} {'ratio':>6}" for key in pages)
        print(f"{'1-1':10} {'native ms':>10}{header}   (processor time per update, one core)")
        # Every run's processor seconds, by run, side and length.
        totals = {}
        for r in range(rounds):
            for name, text in scripts.items():
                runs_of = {}
                for updates in (LONG, SHORT):
                    runs_of[("native", updates)] = native_cpu(game, gamedata, text, updates, work)
                for key, (server, url) in servers.items():
                    script = f"{os.path.basename(files)}/{name}.txt"
                    for updates in (LONG, SHORT):
                        runs_of[(key, updates)] = page_cpu(url, script, updates, work, warm[key])
                for (side, updates), seconds in runs_of.items():
                    totals.setdefault((name, side, updates), []).append(seconds)
                print(line_of(name, runs_of, pages) + (f"   round {r + 1}" if rounds > 1 else ""), flush=True)
        if rounds > 1:
            # The start of a page run varies by seconds on a loaded
            # machine: the medians of each length's runs over the rounds.
            for name in scripts:
                medians = {(side, updates): statistics.median(totals[(name, side, updates)])
                           for side in ["native"] + list(pages) for updates in (LONG, SHORT)}
                print(line_of(name, medians, pages) + "   medians of the rounds", flush=True)
        size = sum(os.path.getsize(f) for f in glob.glob(os.path.join(page, "*.gz")))
        print(f"download, compressed: {size / 1e6:.2f} MB")
        print("load average (1, 5, 15 min): %.1f %.1f %.1f" % os.getloadavg())
    finally:
        for server, _ in servers.values():
            server.terminate()
        subprocess.run(["rm", "-rf", work] + script_folders)


if __name__ == "__main__":
    main()
