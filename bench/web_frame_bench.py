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
and ?audio=off, as the native runs play without sound. Both play the same
data set: the page's package must hold GAMEDATA's main.pak, byte for byte.
Prints the machine's load average before and after. ORVO_BENCH_CORE names
the core (by default the last one this process may run on),
ORVO_BENCH_RUNS=played or standing measures only that run.
"""
import glob
import os
import re
import resource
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
    """Whether the page's data package holds the generated data's main.pak."""
    with open(os.path.join(page, "game-data.js")) as f:
        loader = f.read()
    for match in re.finditer(r'\{"filename":\s*"([^"]+)",\s*"start":\s*(\d+),\s*"end":\s*(\d+)', loader):
        if match.group(1) != "/game/main.pak":
            continue
        start, end = int(match.group(2)), int(match.group(3))
        with open(os.path.join(gamedata, "main.pak"), "rb") as f:
            pak = f.read()
        if len(pak) != end - start:
            return False
        with open(os.path.join(page, "game.data"), "rb") as f:
            f.seek(start)
            return f.read(end - start) == pak
    return False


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
    for name in ("data", "main.pak"):
        os.symlink(os.path.join(gamedata, name), os.path.join(play, name))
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


def page_cpu(url, script_name, updates, work):
    """The processor seconds of the page playing the script (a path under
    the page) for that many updates, Chromium's processes all counted."""
    profile = tempfile.mkdtemp(dir=work)
    cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {CORE})  # chromedriver and Chromium inherit it
    browser = page_test.Browser(profile)
    try:
        query = "&".join(["level=" + page_test.LEVEL, "video=headless", "autoplay=1", "audio=off", "arg=--virtual-clock",
                          f"arg=--input-script={script_name}", f"arg=--quit-after={updates}"])
        start = tree_cpu(browser.driver.pid)
        browser.open(url + "?" + query)
        browser.wait_for("return window.Module && Module.orvoEnded !== null", 1800, "the run's end")
        return tree_cpu(browser.driver.pid) - start
    finally:
        browser.close()
        os.sched_setaffinity(0, cores)


def main():
    page, game, gamedata, runs, work, files = page_test.folders(__doc__, "orvo-web-bench-")
    if not same_data(page, gamedata):
        sys.exit(f"the page's data package does not hold {gamedata}/main.pak: pack the page from that data")
    scripts = {"played": page_test.run_script(os.path.join(runs, page_test.LEVEL + ".txt")),
               "standing": standing_script()}
    # ORVO_BENCH_RUNS=standing (or played) measures only that one.
    only = os.environ.get("ORVO_BENCH_RUNS")
    if only:
        scripts = {name: text for name, text in scripts.items() if name in only.split(",")}
    for name, text in scripts.items():
        with open(os.path.join(files, name + ".txt"), "w") as f:
            f.write(text)
    server, url = page_test.serve(page)
    try:
        print("load average (1, 5, 15 min): %.1f %.1f %.1f on %d processors" % (os.getloadavg() + (os.cpu_count(),)))
        print(f"{'1-1':10} {'native ms':>10} {'page ms':>10} {'ratio':>6}   (processor time per update, one core)")
        for name, text in scripts.items():
            n = (native_cpu(game, gamedata, text, LONG, work) - native_cpu(game, gamedata, text, SHORT, work)) / (LONG - SHORT)
            p = (page_cpu(url, f"{os.path.basename(files)}/{name}.txt", LONG, work) -
                 page_cpu(url, f"{os.path.basename(files)}/{name}.txt", SHORT, work)) / (LONG - SHORT)
            print(f"{name:10} {n * 1000:10.3f} {p * 1000:10.3f} {p / n if n > 0 else float('nan'):6.2f}", flush=True)
        size = sum(os.path.getsize(f) for f in glob.glob(os.path.join(page, "*.gz")))
        print(f"download, compressed: {size / 1e6:.2f} MB")
        print("load average (1, 5, 15 min): %.1f %.1f %.1f" % os.getloadavg())
    finally:
        server.terminate()
        subprocess.run(["rm", "-rf", files, work])


if __name__ == "__main__":
    main()
