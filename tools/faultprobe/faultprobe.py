#!/usr/bin/env python3
"""Plants one fault at a time into a copy of the sources and tells which
tests catch it.

A fault is a source file, a piece of its text and the text to put in its
place. The probe keeps a copy of the source tree and a build of it in a
folder of its own (never the work tree, never a build folder it is given),
plants the fault in the copy, rebuilds the test programs that link the
changed file (found in the build's own dependency graph), runs their tests
and reports those that failed. A fault no test fails on is a miss.

    faultprobe.py FILE FIND REPLACE           one fault
    faultprobe.py --list FAULTS.txt [...]     every fault of the lists

See tools/faultprobe/README.md for the list format.
"""

import argparse
import concurrent.futures
import fcntl
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SCRIPT_DIR = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    print("faultprobe: " + message, file=sys.stderr)
    sys.exit(2)


# ---------------------------------------------------------------- faults


class Fault:
    def __init__(self, path, find, replace, note="", occurrence=0, origin=""):
        self.path = path
        self.find = find
        self.replace = replace
        self.note = note
        self.occurrence = occurrence  # 1-based; 0 means the text must be unique
        self.origin = origin          # "list.txt:12" for messages

    def label(self):
        return self.note or "%s: %r -> %r" % (self.path, self.find, self.replace)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(nxt, "\\" + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_list(path):
    """Faults are blocks of lines separated by blank lines. '#' lines are the
    fault's note (the behaviour it breaks); 'file:', 'find:' and 'replace:'
    give the fault and 'occurrence: N' picks the Nth of several matches.
    Values take \\n, \\t and \\\\ escapes. A block of notes only is a comment."""
    faults = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n") + [""]
    except OSError as error:
        fail("%s: %s" % (path, error.strerror))
    block, notes, start = {}, [], 0
    for n, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped:
            if block:
                where = "%s:%d" % (path, start)
                for key in ("file", "find", "replace"):
                    if key not in block:
                        fail("%s: the fault has no '%s:' line" % (where, key))
                faults.append(Fault(block["file"].strip(), unescape(block["find"]), unescape(block["replace"]),
                                    " ".join(notes), int(block.get("occurrence", "0")), where))
            block, notes = {}, []
            continue
        if not block and not notes:
            start = n
        if stripped.startswith("#"):
            notes.append(stripped.lstrip("#").strip())
            continue
        key, sep, value = line.partition(":")
        key = key.strip()
        if not sep or key not in ("file", "find", "replace", "occurrence"):
            fail("%s:%d: expected 'file:', 'find:', 'replace:' or 'occurrence:'" % (path, n))
        if key in block:
            fail("%s:%d: a second '%s:' in one fault (a blank line goes between faults)" % (path, n, key))
        block[key] = value[1:] if value.startswith(" ") else value
    return faults


def plant(text, fault):
    """The text with the fault planted, or raises ValueError."""
    count = text.count(fault.find)
    if fault.find == fault.replace:
        raise ValueError("the replacement is the text itself")
    if count == 0:
        raise ValueError("the text is not in the file")
    index = -1
    if fault.occurrence:
        if fault.occurrence > count:
            raise ValueError("the text is in the file %d times, not %d" % (count, fault.occurrence))
        for _ in range(fault.occurrence):
            index = text.index(fault.find, index + 1)
    else:
        if count > 1:
            raise ValueError("the text is in the file %d times (give more of it, or 'occurrence:')" % count)
        index = text.index(fault.find)
    return text[:index] + fault.replace + text[index + len(fault.find):]


# ---------------------------------------------------------------- the copy


def git_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         check=True, capture_output=True).stdout
    return sorted(p for p in out.decode().split("\0") if p and os.path.isfile(os.path.join(root, p)))


def same_content(a, b):
    try:
        if os.path.getsize(a) != os.path.getsize(b):
            return False
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()
    except OSError:
        return False


def sync_copy(root, copy):
    """Makes the copy hold the work tree's files. Unchanged files keep their
    times, so that the copy's build only redoes what changed."""
    files = git_files(root)
    manifest = os.path.join(copy, ".faultprobe-files")
    old = []
    if os.path.exists(manifest):
        with open(manifest) as f:
            old = f.read().split("\n")
    keep = set(files)
    for p in old:
        if p and p not in keep and os.path.isfile(os.path.join(copy, p)):
            os.remove(os.path.join(copy, p))
    copied = 0
    for p in files:
        src, dst = os.path.join(root, p), os.path.join(copy, p)
        if same_content(src, dst):
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        # A plain copy: the new time makes the build redo this file.
        shutil.copyfile(src, dst)
        shutil.copymode(src, dst)
        copied += 1
    with open(manifest, "w") as f:
        f.write("\n".join(files))
    return copied


def read_cache(build):
    values = {}
    path = os.path.join(build, "CMakeCache.txt")
    if not os.path.exists(path):
        fail("%s is not a CMake build folder (no CMakeCache.txt)" % build)
    with open(path) as f:
        for line in f:
            m = re.match(r"^([A-Za-z_0-9]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m:
                values[m.group(1)] = m.group(2)
    return values


# The settings that change what is compiled: the copy's build takes the same
# as the build ccache was filled from, or every object misses the cache.
COMPILE_SETTINGS = ("CMAKE_BUILD_TYPE", "ORVO_SANITIZE", "ORVO_DEBUG_INFO", "ORVO_UNITY_TESTS",
                    "ORVO_UNITY_LIBS", "ORVO_TESTS_O1", "ORVO_TESTS_BY_SUITE",
                    "CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER")


def probe_config(args):
    """The copy's build settings: those of the normal build of scripts/test.sh
    (and of docs/building.md) by default, so that ccache serves the copy's
    first build whole from what those builds compiled. A library's sources
    compile in units of 8 as there: a planted file recompiles its unit (a
    few seconds more than the file alone), where sources compiled one by one
    would miss the cache on every first build of a copy. `--alone` compiles
    them one by one all the same."""
    config = {"CMAKE_BUILD_TYPE": "RelWithDebInfo", "ORVO_SANITIZE": "OFF",
              "ORVO_DEBUG_INFO": "lines", "ORVO_UNITY_TESTS": "ON", "ORVO_UNITY_LIBS": "ON",
              "ORVO_TESTS_O1": "ON", "ORVO_TESTS_BY_SUITE": "ON"}
    if args.build:
        cache = read_cache(os.path.abspath(args.build))
        for key in COMPILE_SETTINGS:
            if cache.get(key):
                config[key] = cache[key]
    if args.alone:
        config["ORVO_UNITY_LIBS"] = "OFF"
    return config


def work_folder(args, config):
    """The probe's own folder, locked against a second probe."""
    tag = hashlib.sha1((args.source + repr(sorted(config.items()))).encode()).hexdigest()[:10]
    base = args.work or os.path.join(os.environ.get("TMPDIR", "/tmp"), "faultprobe-%d-%s" % (os.getuid(), tag))
    os.makedirs(base, exist_ok=True)
    work = os.path.realpath(base)
    if os.path.commonpath([work, args.source]) == args.source:
        fail("the probe's folder %s lies inside the work tree" % work)
    lock = open(os.path.join(work, ".lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        fail("another probe is running in %s" % work)
    return work, lock


def cache_outcomes(logs, since):
    """The compilations that ccache served and those it compiled, from the
    workers' logs (past the given sizes in bytes)."""
    hits = misses = 0
    for path in logs:
        try:
            with open(path) as f:
                f.seek(since.get(path, 0))
                for line in f:
                    word = line.strip()
                    if word in ("direct_cache_hit", "preprocessed_cache_hit"):
                        hits += 1
                    elif word == "cache_miss":
                        misses += 1
        except OSError:
            pass
    return hits, misses


def log_sizes(logs):
    return {p: os.path.getsize(p) if os.path.exists(p) else 0 for p in logs}


AFFECTED = {}
AFFECTED_LOCK = threading.Lock()


class Probe:
    """One copy of the tree and its build: a worker that probes one fault at
    a time. Several workers probe several faults at once."""

    def __init__(self, args, config, work, number):
        self.args = args
        self.root = args.source
        self.jobs = args.build_jobs
        self.config = config
        self.work = work
        self.name = "worker %d" % number
        # The first worker's copy is the one a single-worker probe uses.
        self.copy = os.path.join(work, "src" if number == 1 else "src-%d" % number)
        self.build = os.path.join(self.copy, "build")
        os.makedirs(self.copy, exist_ok=True)
        self.env = dict(os.environ)
        # ccache serves the copy from what the work tree's builds compiled:
        # paths under the copy are hashed relative to it, as those of a work
        # tree are under its CCACHE_BASEDIR, the build folder's path is left
        # out of the hash, and the mode is the depend mode of scripts/test.sh
        # (a result stored in one mode is not found from the other). Each
        # compilation's outcome goes to a log of the probe's own, which gives
        # the hits of its builds.
        self.env["CCACHE_BASEDIR"] = self.copy
        self.env["CCACHE_NOHASHDIR"] = "1"
        self.env["CCACHE_DEPEND"] = "1"
        self.env["CCACHE_STATSLOG"] = os.path.join(work, "ccache-%d.log" % number)
        self.env.setdefault("SDL_VIDEODRIVER", "offscreen")
        self.env.setdefault("SDL_AUDIODRIVER", "dummy")
        if config["ORVO_SANITIZE"] in ("ON", "1", "TRUE"):
            self.env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
            self.env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
        # The programs a file reaches are named relative to the build, the
        # same in every copy: the workers share what they found.
        self.affected_cache = AFFECTED
        self.tests = None

    def log(self, text):
        if not self.args.quiet:
            print(text, flush=True)

    def run(self, cmd, **kw):
        return subprocess.run(cmd, env=self.env, **kw)

    def prepare(self):
        copied = sync_copy(self.root, self.copy)
        self.log("faultprobe: %s: copy in %s (%d files brought up to date)" % (self.name, self.copy, copied))
        if not os.path.exists(os.path.join(self.build, "build.ninja")):
            cmd = ["cmake", "-S", self.copy, "-B", self.build, "-G", "Ninja",
                   "-DCMAKE_BUILD_TYPE=" + self.config["CMAKE_BUILD_TYPE"],
                   "-DORVO_SANITIZE=" + self.config["ORVO_SANITIZE"], "-DORVO_BENCH=OFF",
                   "-DORVO_DEBUG_INFO=" + self.config["ORVO_DEBUG_INFO"],
                   "-DORVO_UNITY_TESTS=" + self.config["ORVO_UNITY_TESTS"],
                   "-DORVO_UNITY_LIBS=" + self.config["ORVO_UNITY_LIBS"],
                   "-DORVO_TESTS_O1=" + self.config["ORVO_TESTS_O1"],
                   "-DORVO_TESTS_BY_SUITE=" + self.config["ORVO_TESTS_BY_SUITE"]]
            for key in ("CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER"):
                if key in self.config:
                    cmd.append("-D%s=%s" % (key, self.config[key]))
            self.log("faultprobe: %s: configuring the copy's build" % self.name)
            if self.run(cmd, stdout=subprocess.DEVNULL).returncode != 0:
                fail("the copy's build does not configure")
        # Nothing is built up front: each fault builds the test programs it
        # needs (the first time, that is the programs' whole build).

    def ninja(self, targets, quiet=False):
        cmd = ["ninja", "-C", self.build, "-j", str(self.jobs)] + targets
        out = subprocess.PIPE if quiet else None
        r = self.run(cmd, stdout=out, stderr=subprocess.STDOUT if quiet else None, text=True)
        if r.returncode != 0 and quiet and self.args.verbose:
            print(r.stdout[-4000:])
        return r.returncode == 0

    # ---------------------------------------------------------- the graph

    def list_tests(self):
        r = self.run(["ctest", "--show-only=json-v1"], cwd=self.build, capture_output=True, text=True)
        if r.returncode != 0:
            fail("ctest cannot list the copy's tests")
        tests = []
        for t in json.loads(r.stdout).get("tests", []):
            cmd = t.get("command")
            if not cmd:
                continue
            props = {p["name"]: p["value"] for p in t.get("properties", [])}
            tests.append({"name": t["name"], "command": cmd, "program": os.path.realpath(cmd[0]),
                          "cwd": props.get("WORKING_DIRECTORY", self.build),
                          "timeout": float(props.get("TIMEOUT", self.args.timeout)),
                          "env": props.get("ENVIRONMENT", []),
                          "skip": props.get("SKIP_REGULAR_EXPRESSION", [])})
        return tests

    def query_outputs(self, nodes):
        """The outputs of every node, from `ninja -t query`."""
        outputs = {}
        nodes = list(nodes)
        for i in range(0, len(nodes), 200):
            r = self.run(["ninja", "-C", self.build, "-t", "query"] + nodes[i:i + 200],
                         capture_output=True, text=True)
            current, section = None, None
            for line in r.stdout.split("\n"):
                if line and not line.startswith(" "):
                    current, section = line[:-1] if line.endswith(":") else line, None
                    outputs.setdefault(current, [])
                elif line.startswith("    ") and current is not None:
                    if section == "outputs":
                        outputs[current].append(line.strip())
                elif line.startswith("  "):
                    section = line.strip().rstrip(":").split(":")[0]
        return outputs

    def header_users(self, path):
        """Objects whose recorded dependencies (`ninja -t deps`) hold the file."""
        r = self.run(["ninja", "-C", self.build, "-t", "deps"], capture_output=True, text=True)
        users, current = [], None
        for line in r.stdout.split("\n"):
            if line and not line.startswith(" "):
                current = line.split(":")[0]
            elif line.strip() and current is not None:
                dep = line.strip()
                full = dep if os.path.isabs(dep) else os.path.normpath(os.path.join(self.build, dep))
                if full == path:
                    users.append(current)
        return users

    def affected_tests(self, relpath):
        """The tests whose programs depend on the file, through the build graph."""
        with AFFECTED_LOCK:
            if relpath in self.affected_cache:
                return self.affected_cache[relpath]
        source = os.path.join(self.copy, relpath)
        users = self.header_users(source)
        # A header is no node of the build graph (`ninja -t query` refuses the
        # whole batch for it): its users, the objects that include it, are.
        start = users if users else [source]
        seen, frontier = set(start), list(start)
        while frontier:
            outs = self.query_outputs(frontier)
            frontier = []
            for node_outs in outs.values():
                for o in node_outs:
                    if o not in seen:
                        seen.add(o)
                        frontier.append(o)
        # The test programs are the build's executables named test_*.
        programs = sorted(n for n in seen if not os.path.isabs(n) and "/" in n and os.path.basename(n).startswith("test_")
                          and "." not in os.path.basename(n))
        if programs:
            # None found may be a copy whose objects were not built yet (no
            # recorded headers): that is asked again.
            with AFFECTED_LOCK:
                self.affected_cache[relpath] = programs
        return programs

    def tests_of(self, programs):
        """The CTest tests (commands, folders, limits) of built programs."""
        wanted = {os.path.realpath(os.path.join(self.build, p)) for p in programs}
        return [t for t in self.list_tests() if t["program"] in wanted]

    # ---------------------------------------------------------- running

    def run_one(self, test):
        env = dict(self.env)
        for item in test["env"]:
            k, _, v = item.partition("=")
            env[k] = v
        start = time.time()
        try:
            r = subprocess.run(test["command"], cwd=test["cwd"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=test["timeout"])
            out = r.stdout.decode(errors="replace")
            if r.returncode == 0:
                return "passed", out, time.time() - start
            if any(re.search(s, out) for s in test["skip"]):
                return "skipped", out, time.time() - start
            return "failed", out, time.time() - start
        except subprocess.TimeoutExpired:
            return "timeout", "", time.time() - start

    def run_tests(self, tests, first=False):
        """Runs the tests, at most -j at once; returns the names of those that
        did not pass, with how. With `first`, stops at the first failure."""
        failed = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs) as pool:
            futures = {pool.submit(self.run_one, t): t for t in tests}
            for fut in concurrent.futures.as_completed(futures):
                if fut.cancelled():
                    continue
                status, out, _ = fut.result()
                if status in ("failed", "timeout"):
                    failed[futures[fut]["name"]] = status
                    if first:
                        for other in futures:
                            other.cancel()
        return failed

    @staticmethod
    def nearest_first(tests, relpath):
        """The tests named after the file first (game/objects/fall_surface.cpp:
        FallSurface...), then those of the program that mirrors its folder
        (test_game_objects), the rest after."""
        folder = "test_" + os.path.dirname(relpath).replace("/", "_")
        stem = os.path.splitext(os.path.basename(relpath))[0].replace("_", "").lower()

        def key(t):
            named = stem in t["name"].replace("_", "").lower()
            return (0 if named else 1, 0 if os.path.basename(t["program"]) == folder else 1)
        return sorted(tests, key=key)

    def probe(self, fault, baseline_failures):
        path = os.path.join(self.copy, fault.path)
        if not os.path.isfile(path):
            return {"outcome": "error", "why": "no file %s" % fault.path}
        with open(path, encoding="utf-8", newline="") as f:
            original = f.read()
        try:
            planted = plant(original, fault)
        except ValueError as e:
            return {"outcome": "error", "why": str(e)}
        programs = self.affected_tests(fault.path)
        if not programs and not os.path.exists(os.path.join(self.build, ".ninja_deps")):
            # A copy never built records no headers (see the baseline).
            if not self.ninja(["all"], quiet=True):
                return {"outcome": "error", "why": "the unchanged copy does not build"}
            programs = self.affected_tests(fault.path)
        if not programs:
            return {"outcome": "error", "why": "no test program depends on %s" % fault.path}
        left_out = []
        if self.args.only:
            left_out = [p for p in programs if os.path.basename(p) not in self.args.only]
            programs = [p for p in programs if p not in left_out]
            if not programs:
                return {"outcome": "error", "why": "no program of --only depends on %s" % fault.path}
        # The program that mirrors the file's folder goes first; with
        # --first the others are built and run only when it catches nothing.
        mirror = "test_" + os.path.dirname(fault.path).replace("/", "_")
        near = [p for p in programs if os.path.basename(p) == mirror]
        stages = [near, [p for p in programs if p not in near]] if near and self.args.first else [programs]
        failed = {}
        try:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(planted)
            for stage in stages:
                if not stage:
                    continue
                if not self.ninja(stage, quiet=True):
                    return {"outcome": "error", "why": "the copy does not build with the fault"}
                chosen = [t for t in self.tests_of(stage) if t["name"] not in baseline_failures
                          and (not self.args.tests or re.search(self.args.tests, t["name"]))]
                failed.update(self.run_tests(self.nearest_first(chosen, fault.path), self.args.first))
                if failed and self.args.first:
                    break
        finally:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(original)
        return {"outcome": "caught" if failed else "missed", "failed": sorted(failed), "programs": programs,
                "left_out": left_out}


# ---------------------------------------------------------------- main


def main():
    parser = argparse.ArgumentParser(
        description="Plants faults into a copy of the sources and reports which tests catch them.",
        epilog="The work tree and any build folder given are only read.")
    parser.add_argument("fault", nargs="*", metavar="FILE FIND REPLACE",
                        help="one fault: a source file (relative to the tree), its text and the replacement")
    parser.add_argument("--list", action="append", default=[], metavar="FILE",
                        help="a list of faults (repeatable); see README.md")
    parser.add_argument("--build", help="a build folder whose configuration the copy takes (only read)")
    parser.add_argument("--source", default=None, help="the source tree (default: the one holding the probe)")
    parser.add_argument("--work", help="the probe's own folder (default: one under $TMPDIR)")
    parser.add_argument("--jobs", type=int, default=1, metavar="N",
                        help="faults probed at once (1), each by a worker with its own copy and build")
    parser.add_argument("-j", dest="build_jobs", type=int, default=4, metavar="N",
                        help="compilations and tests at once within a worker (4)")
    parser.add_argument("--timeout", type=float, default=300, help="seconds a test may run (300)")
    parser.add_argument("--first", action="store_true",
                        help="stop a fault's tests at the first that fails (faster; names that one only)")
    parser.add_argument("--only", metavar="PROGRAMS",
                        help="run only these test programs (comma-separated, e.g. test_game_hero); "
                             "a miss then says which programs were left out")
    parser.add_argument("--alone", action="store_true",
                        help="compile a library's sources one by one, not in the units of the normal build "
                             "(a planted file recompiles alone; the copy's first build misses the cache)")
    parser.add_argument("--tests", metavar="REGEX",
                        help="run only the CTest tests whose names match (with one test a suite, the suites "
                             "that guard the code); a miss may then be caught by the others")
    parser.add_argument("--no-baseline", action="store_true",
                        help="skip the run of the unchanged tests first")
    parser.add_argument("--no-setup", action="store_true", help="do not run scripts/setup.sh first")
    parser.add_argument("--report", help="also write the report to this file")
    parser.add_argument("--check", action="store_true",
                        help="only check that every fault can be planted in the work tree (no build); "
                             "status 1 names those that cannot")
    parser.add_argument("-v", "--verbose", action="store_true", help="show a failed fault build's output")
    parser.add_argument("-q", "--quiet", action="store_true", help="the report only")
    args = parser.parse_args()

    if args.source is None:
        r = subprocess.run(["git", "-C", SCRIPT_DIR, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
        if r.returncode != 0:
            fail("cannot find the source tree; give --source")
        args.source = r.stdout.strip()
    args.source = os.path.realpath(args.source)
    args.only = set(p.strip() for p in args.only.split(",") if p.strip()) if args.only else set()

    faults = []
    if args.fault:
        if len(args.fault) != 3:
            parser.error("a single fault takes FILE FIND REPLACE")
        faults.append(Fault(args.fault[0], unescape(args.fault[1]), unescape(args.fault[2]), origin="command line"))
    for path in args.list:
        faults.extend(read_list(path))
    if not faults:
        parser.error("no fault given")
    for f in faults:
        if os.path.isabs(f.path) or f.path.startswith(".."):
            fail("%s: the file must be given relative to the source tree" % f.origin)

    # A list goes stale when the code it quotes moves: --check finds that
    # without building anything.
    if args.check:
        stale = 0
        for f in faults:
            try:
                with open(os.path.join(args.source, f.path), encoding="utf-8") as source:
                    plant(source.read(), f)
            except (OSError, ValueError) as error:
                stale += 1
                print("%s: %s: %s" % (f.origin, f.path, getattr(error, "strerror", None) or error))
        print("faultprobe: %d of %d faults can be planted" % (len(faults) - stale, len(faults)))
        sys.exit(1 if stale else 0)

    # What the build needs is installed by the project's own setup (quiet
    # and quick when everything is there).
    setup = os.path.join(args.source, "scripts", "setup.sh")
    if not args.no_setup and os.path.exists(setup):
        if subprocess.run([setup]).returncode != 0:
            fail("scripts/setup.sh failed")

    # A termination puts the planted file back like an interruption does.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if args.jobs < 1 or args.build_jobs < 1:
        parser.error("--jobs and -j take 1 or more")
    config = probe_config(args)
    work, lock = work_folder(args, config)
    workers = [Probe(args, config, work, n) for n in range(1, min(args.jobs, len(faults)) + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(workers)) as pool:
        list(pool.map(Probe.prepare, workers))
    log = workers[0].log

    cache_logs = [w.env["CCACHE_STATSLOG"] for w in workers]
    cache_start = log_sizes(cache_logs)
    baseline = {}
    if not args.no_baseline:
        programs = set()
        for f in faults:
            if os.path.isfile(os.path.join(workers[0].copy, f.path)):
                programs.update(p for p in workers[0].affected_tests(f.path)
                                if not args.only or os.path.basename(p) in args.only)
        programs = sorted(programs)
        if not programs:
            # A source compiled in a unit of several is no node of the build
            # graph: its objects are found through the headers the build
            # records, and a copy never built has none recorded yet. Every
            # test program is built first (from ccache), then asked again.
            log("faultprobe: the copy's build records no headers yet: building every test program first")
            with concurrent.futures.ThreadPoolExecutor(max_workers=len(workers)) as pool:
                if not all(pool.map(lambda w: w.ninja(["all"], quiet=w is not workers[0]), workers)):
                    fail("the unchanged copy does not build; see the output above")
            found = set()
            for f in faults:
                if os.path.isfile(os.path.join(workers[0].copy, f.path)):
                    found.update(p for p in workers[0].affected_tests(f.path)
                                 if not args.only or os.path.basename(p) in args.only)
            programs = sorted(found)
        log("faultprobe: building %d test programs in %d copies (-j %d each)" % (
            len(programs), len(workers), args.build_jobs))
        # Every worker builds the programs (which also records the headers
        # each object reads, which finding a header's users needs); the
        # first runs their tests unchanged.
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(workers)) as pool:
            built = list(pool.map(lambda w: w.ninja(programs, quiet=w is not workers[0]), workers))
        if not all(built):
            fail("the unchanged copy does not build; see the output above")
        hits, misses = cache_outcomes(cache_logs, cache_start)
        log("faultprobe: the unchanged build: %d compilations served by ccache, %d compiled" % (hits, misses))
        cache_start = log_sizes(cache_logs)
        union = [t for t in workers[0].tests_of(programs) if not args.tests or re.search(args.tests, t["name"])]
        log("faultprobe: running their %d tests unchanged first" % len(union))
        baseline = workers[0].run_tests(union)
        for name in sorted(baseline):
            log("faultprobe: fails without a fault, left out: %s" % name)

    lines, counts = {}, {"caught": 0, "missed": 0, "error": 0}
    started = time.time()
    idle = queue.Queue()
    for w in workers:
        idle.put(w)

    def probe_with_idle_worker(n, fault):
        worker = idle.get()
        try:
            t0 = time.time()
            return n, fault, worker.probe(fault, baseline), time.time() - t0
        finally:
            idle.put(worker)

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=len(workers))
    try:
        futures = [pool.submit(probe_with_idle_worker, n, fault) for n, fault in enumerate(faults, 1)]
        # Each fault is told as it ends; the report keeps the lists' order.
        for fut in concurrent.futures.as_completed(futures):
            n, fault, result, seconds = fut.result()
            counts[result["outcome"]] += 1
            head = "[%d/%d] %s %s" % (n, len(faults), result["outcome"].upper(), fault.label())
            if result["outcome"] == "caught":
                shown = result["failed"][:4]
                more = len(result["failed"]) - len(shown)
                detail = "by %s%s" % (", ".join(shown), " and %d more" % more if more else "")
            elif result["outcome"] == "missed":
                detail = "no test failed (%s)" % ", ".join(result["programs"])
                if result["left_out"]:
                    detail += "; only these were run (--only), not the %d other programs that depend on the file" % len(
                        result["left_out"])
            else:
                detail = result["why"]
            lines[n] = "%s\n    %s (%s, %.0f s)" % (head, detail, fault.origin, seconds)
            print(lines[n], flush=True)
    finally:
        # An interruption lets the faults being probed end (each puts its
        # file back) and drops those not begun.
        pool.shutdown(wait=True, cancel_futures=True)
    lines = [lines[n] for n in sorted(lines)]

    summary = "faultprobe: %d faults: %d caught, %d missed, %d not planted (%.0f s)" % (
        len(faults), counts["caught"], counts["missed"], counts["error"], time.time() - started)
    hits, misses = cache_outcomes(cache_logs, cache_start)
    summary += "; the faults' builds: %d compilations served by ccache, %d compiled" % (hits, misses)
    if args.tests:
        summary += "; only the tests matching %r run, so a miss may be caught by the others" % args.tests
    if args.only:
        summary += "; only %s run, so a miss may be caught by the others" % ", ".join(sorted(args.only))
    print(summary)
    if args.report:
        with open(args.report, "w") as f:
            f.write("\n".join(lines + [summary]) + "\n")
    return 0 if counts["missed"] == 0 and counts["error"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
