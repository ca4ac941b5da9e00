#!/usr/bin/env python3
"""The browser test of the game's page (scripts/web.sh).

Headless Chromium, driven through chromedriver's WebDriver protocol, opens
the served page and plays level 1-1's recorded run (data/levels/runs) through
the game's input-script switch given in the page's address; the screenshots
it takes at fixed updates must be byte for byte those of the native headless
program at the same updates. Then the browser is closed and opened again on
the same profile folder: the player created in the first visit must still be
there (the page keeps the player's files in IndexedDB). Last, the page on its
window must make sound (its audio worklet plays samples the game mixed).

    tests/web/page_test.py PAGE NATIVE_GAME GAMEDATA RUNS_FOLDER

Ends with status 0 when all holds; otherwise prints what differed (the
differing frames are kept in $ORVO_WEB_TEST_KEEP when that is set).
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

LEVEL = "map1-1"
# The level's update U is the program's update U + 101 (the loading screen
# is left with Enter on update 100).
LEVEL_START = 101
# The program's updates shown: the level's start, the run along it, and near
# its gate.
SHOT_UPDATES = [110, 700, 1600, 2900, 4200, 4780]
QUIT_AFTER = 4790
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# Headless Chromium as root in a container, without any of its own network
# traffic.
CHROMIUM_SWITCHES = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-dev-shm-usage", "--autoplay-policy=no-user-gesture-required",
    "--window-size=1024,768",
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_script(run_file):
    """The recorded run as an input script, as scripts/replay_level.sh makes it."""
    lines = ["1 wait-loading", "100 keydown 13", "101 keyup 13"]
    with open(run_file) as f:
        for line in f:
            fields = line.split()
            if line.startswith("#") or len(fields) != 3:
                continue
            lines.append(f"{int(fields[0]) + LEVEL_START} {fields[1]} {fields[2]}")
    return "\n".join(lines) + "\n"


def shot_switches(updates):
    return [f"--screenshot-at={u}:at{u}.png" for u in updates]


def native_run(game, gamedata, work, name, script, quit_after, shots, level=None):
    """Plays a script in the native headless program, in a folder of its own
    under work (its player folder too: the game keeps the player's files in
    the folder it runs in when it can write there); that folder and the
    screenshots' bytes by update."""
    play = os.path.join(work, name)
    os.makedirs(play)
    os.symlink(os.path.join(gamedata, "data"), os.path.join(play, "data"))
    os.symlink(os.path.join(gamedata, "main.pak"), os.path.join(play, "main.pak"))
    if level:
        for ext in (".map", ".wrf"):
            shutil.copy(os.path.join(gamedata, "data", "maps", level + ext), os.path.join(play, "test" + ext))
    with open(os.path.join(play, "script.txt"), "w") as f:
        f.write(script)
    env = dict(os.environ, ORVO_VIDEO="headless", ORVO_AUDIO="none", ORVO_3D="soft",
               HOME=play, XDG_CONFIG_HOME=os.path.join(play, "config"),
               XDG_DATA_HOME=os.path.join(play, "share"), XDG_RUNTIME_DIR=play)
    args = [game, "--virtual-clock", "--input-script=script.txt", f"--quit-after={quit_after}"]
    done = subprocess.run(args + shot_switches(shots), cwd=play, env=env, capture_output=True, text=True,
                          timeout=600)
    if done.returncode != 0:
        sys.exit(f"the native run {name} ended with {done.returncode}:\n{done.stdout}{done.stderr}")
    taken = {}
    for u in shots:
        with open(os.path.join(play, f"at{u}.png"), "rb") as f:
            taken[u] = f.read()
    return play, taken


def page_query(script, quit_after, shots, level=None):
    """The page's address for a scripted run on the virtual clock."""
    args = ["--virtual-clock", f"--input-script={script}", f"--quit-after={quit_after}"] + shot_switches(shots)
    return "&".join((["level=" + level] if level else []) + ["video=headless", "autoplay=1"] +
                    ["arg=" + a for a in args])


def compare_shots(browser, native, what, failures):
    """The page's screenshots (in /shots) against the native program's."""
    for u, expected in native.items():
        try:
            shot = browser.read_file(f"/shots/at{u}.png")
        except RuntimeError as error:
            failures.append(f"{what}: no screenshot at update {u}: {error}")
            continue
        if shot != expected:
            failures.append(f"{what}: the page's frame at update {u} differs from the native program's")
            keep = os.environ.get("ORVO_WEB_TEST_KEEP")
            if keep:
                os.makedirs(keep, exist_ok=True)
                with open(os.path.join(keep, f"page-at{u}.png"), "wb") as f:
                    f.write(shot)
                with open(os.path.join(keep, f"native-at{u}.png"), "wb") as f:
                    f.write(expected)


class Browser:
    """Headless Chromium through chromedriver (the WebDriver protocol)."""

    def __init__(self, profile):
        self.port = free_port()
        self.driver = subprocess.Popen([CHROMEDRIVER, f"--port={self.port}"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 30
        while True:
            try:
                if self.call("GET", "/status")["value"].get("ready"):
                    break
            except OSError:
                pass
            if time.time() > deadline:
                self.close()
                sys.exit("chromedriver did not start")
            time.sleep(0.2)
        caps = {"browserName": "chrome", "goog:chromeOptions": {
            "binary": CHROMIUM, "args": CHROMIUM_SWITCHES + [f"--user-data-dir={profile}"]}}
        self.session = self.call("POST", "/session", {"capabilities": {"alwaysMatch": caps}})["value"]["sessionId"]
        self.call("POST", f"/session/{self.session}/timeouts", {"script": 120000, "pageLoad": 120000})

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=180) as answer:
                return json.loads(answer.read())
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode(errors='replace')}") from None

    def open(self, url):
        self.call("POST", f"/session/{self.session}/url", {"url": url})

    def run(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/sync",
                         {"script": script, "args": list(args)})["value"]

    def wait_for(self, script, seconds, what):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = self.run(script)
            if value not in (None, False):
                return value
            time.sleep(0.5)
        log = self.run("return (window.orvoLog || []).slice(-40).join('\\n')")
        raise RuntimeError(f"{what} did not happen within {seconds} s; the page's last output:\n{log}")

    def read_file(self, path):
        text = self.run("""
            const bytes = FS.readFile(arguments[0]);
            let s = '';
            for (let i = 0; i < bytes.length; i += 32768)
                s += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
            return btoa(s);""", path)
        return base64.b64decode(text)

    def close(self):
        try:
            if getattr(self, "session", None):
                self.call("DELETE", f"/session/{self.session}")
        except (OSError, RuntimeError):
            pass
        self.driver.terminate()
        self.driver.wait(timeout=30)


def serve(page):
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "scripts", "web_serve.py"), page, "0"],
                              stdout=subprocess.PIPE, text=True)
    return server, server.stdout.readline().strip()


# The first visit makes a player: with no player yet the game starts full
# screen (the headless window system's 1920 x 1080 desktop, the game's 800 x
# 600 stretched by 1.8 between bars), its loading screen's Continue (the
# game's 400, 482) leads to the main menu, whose name dialog opens at once;
# the name and Enter make the player, which the game saves.
NEW_PLAYER = "Mia"
NEW_PLAYER_SCRIPT = f"""150 wait-loading
330 click 960 868
480 char {NEW_PLAYER}
485 key 13
"""
NEW_PLAYER_QUIT_AFTER = 600
# The screens of text it shows: the name dialog with the name typed, the
# main menu greeting the player.
NEW_PLAYER_SHOTS = [483, 599]


def native_new_player(game, gamedata, work):
    """Plays the new-player script in the native headless program; the
    profile it saved (else the run ends the test: the script, not the page,
    would be at fault) and its screenshots."""
    play, shots = native_run(game, gamedata, work, "native-player", NEW_PLAYER_SCRIPT, NEW_PLAYER_QUIT_AFTER,
                             NEW_PLAYER_SHOTS)
    try:
        with open(os.path.join(play, "profile.dat"), "rb") as f:
            profile = f.read()
    except OSError:
        sys.exit("the new-player script makes no player in the native program (no profile.dat)")
    if NEW_PLAYER.encode() not in profile:
        sys.exit(f"the native program's profile.dat does not hold the player {NEW_PLAYER}")
    return profile, shots


def folders(usage, prefix):
    """The page, game, data and runs named on the command line (else the
    usage ends the program), a new work folder and the page's folder of
    test files."""
    if len(sys.argv) != 5:
        sys.exit(usage)
    page, game, gamedata, runs = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix=prefix)
    # A folder of its own: a bench and a test may serve the same page at once.
    files = tempfile.mkdtemp(dir=page, prefix="test-files-")
    return page, game, gamedata, runs, work, files


def main():
    page, game, gamedata, runs, work, files = folders(__doc__, "orvo-web-test-")
    failures = []
    server = browser = None
    try:
        script = run_script(os.path.join(runs, LEVEL + ".txt"))
        with open(os.path.join(files, "run.txt"), "w") as f:
            f.write(script)
        with open(os.path.join(files, "new-player.txt"), "w") as f:
            f.write(NEW_PLAYER_SCRIPT)
        started = time.time()
        native = native_run(game, gamedata, work, "native-run", script, QUIT_AFTER, SHOT_UPDATES, LEVEL)[1]
        native_profile, native_player_shots = native_new_player(game, gamedata, work)
        print(f"page_test: the native runs took {time.time() - started:.1f} s")

        server, url = serve(page)
        profile = os.path.join(work, "chromium")
        browser = Browser(profile)

        # The recorded run, its frames against the native program's.
        started = time.time()
        browser.open(url + "?" + page_query(f"{os.path.basename(files)}/run.txt", QUIT_AFTER, SHOT_UPDATES, LEVEL))
        # (An exit status 0 is false: the script answers a list.)
        ended = browser.wait_for("return window.Module && Module.orvoEnded !== null && [Module.orvoEnded]", 900,
                                 "the run's end")[0]
        print(f"page_test: the page's run took {time.time() - started:.1f} s (ended {ended})")
        if ended != 0:
            failures.append(f"the page's run ended with {ended}")
        compare_shots(browser, native, "1-1's run", failures)

        # What one visit saved is there in the next, after the browser was
        # closed: every file of the first visit's /save, read by the second
        # before its game starts (it waits for "Click to play"), so that
        # only the browser's storage can have brought them. The first visit
        # makes a player from the main menu, whose profile must be among
        # them.
        saved_files = """
            const found = {};
            (function walk(dir) {
                for (const name of FS.readdir(dir)) {
                    if (name === '.' || name === '..') continue;
                    const path = dir + '/' + name;
                    if (FS.isDir(FS.stat(path).mode)) walk(path);
                    else found[path] = Array.from(FS.readFile(path));
                }
            })('/save');
            return found;"""
        browser.open(url + "?" + page_query(f"{os.path.basename(files)}/new-player.txt", NEW_PLAYER_QUIT_AFTER,
                                            NEW_PLAYER_SHOTS))
        browser.wait_for("return window.Module && Module.orvoEnded !== null && Module.orvoSaves > 0", 600,
                         "the first visit's save")
        time.sleep(2)  # the last write to the browser's storage
        compare_shots(browser, native_player_shots, "the new player's screens", failures)
        first = {path: bytes(data) for path, data in browser.run(saved_files).items()}
        browser.close()
        browser = Browser(profile)
        browser.open(url + "?video=headless")
        browser.wait_for("return document.getElementById('play').style.display === 'block'", 600,
                         "the second visit's storage read")
        second = {path: bytes(data) for path, data in browser.run(saved_files).items()}
        print(f"page_test: the first visit saved {sorted(first)}")
        for path, data in first.items():
            if second.get(path) != data:
                failures.append(f"the second visit's {path} is not the one the first saved")
        # The page makes sound: on its window (not the scripted headless
        # one, which never gives the browser a turn, so that its worklet
        # plays only after the run), started without "Click to play", the
        # audio worklet plays render quanta with samples other than 0 from
        # the mixer's ring.
        browser.open(url + "?autoplay=1")
        try:
            played = browser.wait_for("return window.Module && Module.orvoAudio && Module.orvoAudio().sounding > 0 &&"
                                      " Module.orvoAudio()", 180, "sound from the page's audio worklet")
            print(f"page_test: the page's audio worklet played {played['quanta']} render quanta,"
                  f" {played['sounding']} with sound")
        except RuntimeError as error:
            state = browser.run("return window.Module && Module.orvoAudio ? Module.orvoAudio() : null")
            failures.append(f"the page made no sound (its audio worklet's counts: {state}): {error}")
        profiles = [path for path in first if path.endswith("/profile.dat")]
        if not profiles:
            failures.append("the first visit saved no profile.dat (its clicks made no player)")
        elif first[profiles[0]] != native_profile:
            # On the virtual clock the same script makes the same profile.
            failures.append(f"the first visit's {profiles[0]} is not the native program's (the player {NEW_PLAYER})")
    finally:
        if browser:
            browser.close()
        if server:
            server.terminate()
            server.wait(timeout=30)
        shutil.rmtree(files, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("page_test: FAILED\n  " + "\n  ".join(failures))
        sys.exit(1)
    print(f"page_test: {len(SHOT_UPDATES) + len(NEW_PLAYER_SHOTS)} frames identical to the native program's;"
          " the saved files kept across visits; the page made sound")


if __name__ == "__main__":
    main()
