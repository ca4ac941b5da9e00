#!/usr/bin/env python3
"""Where the page's main thread spends a played update: the browser's own
sampling profiler over level 1-1's recorded run.

    bench/web_profile.py PAGE RUNS_FOLDER [SHORT LONG]

PAGE is a page built with function names (scripts/web.sh on a build folder
configured with -DORVO_WEB_PROFILING=ON), RUNS_FOLDER holds 1-1's recorded
run. The run is played on the virtual clock (?video=headless, no sound) to
SHORT and to LONG updates (700 and 2,700 by default), each profiled from the
page's opening to the program's end in a browser that visited the page once
before (its storage holds the data package); what the longer run spent more
than the shorter, by function (self time) and per update, is printed, so
that the start (loading, the file system, the package) falls out. The
profiler samples the main thread's time on the wall clock, on one core
(ORVO_BENCH_CORE, by default the last one this process may run on): on a
loaded machine the figures are larger than the processor time and only
their shares count. ORVO_PROFILE_TOP sets how many functions are printed.
"""
import collections
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402

CORE = int(os.environ.get("ORVO_BENCH_CORE", str(max(os.sched_getaffinity(0)))))
TOP = int(os.environ.get("ORVO_PROFILE_TOP", "40"))


def query(script, updates):
    return "&".join(["level=" + page_test.LEVEL, "video=headless", "autoplay=1", "audio=off", "arg=--virtual-clock",
                     f"arg=--input-script={script}", f"arg=--quit-after={updates}"])


def play(url, script, updates, profile, profiled):
    """Plays the run in a browser on the profile; the profile taken, where
    asked."""
    browser = page_test.Browser(profile)
    try:
        def cdp(command, params=None):
            return browser.call("POST", f"/session/{browser.session}/goog/cdp/execute",
                                {"cmd": command, "params": params or {}})["value"]
        if profiled:
            cdp("Profiler.enable")
            cdp("Profiler.setSamplingInterval", {"interval": 500})
            cdp("Profiler.start")
        browser.open(url + "?" + query(script, updates))
        browser.wait_for("return window.Module && Module.orvoEnded !== null", 1800, "the run's end")
        return cdp("Profiler.stop")["profile"] if profiled else None
    finally:
        browser.close()


def self_times(profile):
    """Microseconds of self time by function name."""
    nodes = {node["id"]: node for node in profile["nodes"]}
    times = collections.Counter()
    # Each sample's time is the gap to the next one.
    for sample, gap in zip(profile["samples"], profile["timeDeltas"][1:] + [0]):
        frame = nodes[sample]["callFrame"]
        times[frame["functionName"] or "(anonymous) " + os.path.basename(frame["url"])] += gap
    return times


def main():
    if len(sys.argv) not in (3, 5):
        sys.exit(__doc__)
    page, runs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    short, long = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) == 5 else (700, 2700)
    files = tempfile.mkdtemp(dir=page, prefix="test-files-")
    work = tempfile.mkdtemp(prefix="orvo-web-profile-")
    with open(os.path.join(files, "run.txt"), "w") as f:
        f.write(page_test.run_script(os.path.join(runs, page_test.LEVEL + ".txt")))
    script = f"{os.path.basename(files)}/run.txt"
    server, url = page_test.serve(page)
    os.sched_setaffinity(0, {CORE})  # chromedriver and Chromium inherit it
    try:
        warm = os.path.join(work, "warm")
        play(url, script, 200, warm, False)
        times = {}
        for updates in (short, long):
            profile = os.path.join(work, f"run-{updates}")
            shutil.copytree(warm, profile, symlinks=True)
            times[updates] = self_times(play(url, script, updates, profile, True))
    finally:
        server.terminate()
        shutil.rmtree(files, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    more = collections.Counter({name: times[long][name] - times[short].get(name, 0) for name in times[long]})
    total = sum(more.values())
    updates = long - short
    print(f"main thread, {short} to {long} updates: {total / 1e3 / updates:.3f} ms per update "
          f"(whole runs {sum(times[short].values()) / 1e6:.1f} s and {sum(times[long].values()) / 1e6:.1f} s)")
    for name, us in more.most_common(TOP):
        print(f"{100 * us / total:6.2f} %  {us / 1e3 / updates:7.4f} ms  {name[:110]}")


if __name__ == "__main__":
    main()
