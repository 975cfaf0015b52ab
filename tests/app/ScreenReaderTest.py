#!/usr/bin/python3
"""What a screen reader hears of the built program.

The program runs from a copy of its file on an X server of its own (Xvfb), with the accessibility
bus of the D-Bus session this script runs in (dbus-run-session), against the reference server on
port 80 of the developer mode. Through AT-SPI, as Orca does, the script logs in, opens the tile
"Ticket" and reads the ticket buttons; it changes the ticket count and hears the buttons' new
names, and checks a ticket code and hears the result. Nothing on the screen may be read by an
identifier instead of its words.

Usage: ScreenReaderTest.py <program file> <reference server file>
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

USER = "demo@zelvo.example"
PASSWORD = "zelvo-demo"
PATIENCE = 60.0

heard = []


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def pump(seconds):
    """Lets AT-SPI's events arrive for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(what, probe, seconds=PATIENCE, app=None):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = probe()
        except Exception:  # an object that went away while it was read
            found = None
        if found:
            return found
        pump(0.2)
    if app is not None:
        print("on the screen:", flush=True)
        for _, role, name in spoken_window(app):
            print("  %s \"%s\"" % (role, name), flush=True)
    fail(what + " did not come within %d s" % seconds)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def spoken(root):
    """Everything on the screen below root, as (object, role name, name), what is not shown left out."""
    if root is None or not showing(root):
        return
    yield root, root.getRoleName(), root.name
    for i in range(root.childCount):
        yield from spoken(root.getChildAtIndex(i))


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zelvo":
            return app
    return None


def control(app, name, roles=None):
    for accessible, role, spoken_name in spoken_window(app):
        if spoken_name == name and (roles is None or role in roles):
            return accessible
    return None


def spoken_window(app):
    for i in range(app.childCount):
        yield from spoken(app.getChildAtIndex(i))


def press(accessible, what):
    action = accessible.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return
    fail(what + " offers no press action")


def identifier_like(name):
    return not re.search(r"\s", name) and bool(
        re.search(r"[a-z][A-Z]", name) or re.fullmatch(r"[A-Za-z]*[a-z][A-Za-z]*[0-9]+", name) or "_" in name
    )


def no_identifiers(app, where):
    for accessible, role, name in spoken_window(app):
        if name and identifier_like(name):
            fail("%s: the %s \"%s\" is read by an identifier" % (where, role, name))


def listen(event):
    try:
        heard.append((event.source.getRoleName(), event.source.name))
    except Exception:
        pass


def start_display():
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", "1280x1100x24", "-nolisten", "tcp"],
        stdout=subprocess.PIPE,
    )
    number = xvfb.stdout.readline().decode().strip()
    if not number:
        fail("Xvfb does not start")
    return xvfb, ":" + number


def start_refserver(refserver, folder):
    server = subprocess.Popen(
        [refserver, "--demo", "--db", os.path.join(folder, "ref.db"), "--port", "80"],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
    )
    for _ in range(20):
        line = server.stdout.readline().decode()
        if line.startswith("REFSERVER_PORT="):
            return server
    fail("the reference server does not listen on port 80")


def main(program, refserver):
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "program"))
        os.makedirs(os.path.join(folder, "home"))
        copy = os.path.join(folder, "program", "zelvo")
        shutil.copy2(program, copy)
        xvfb, display = start_display()
        server = start_refserver(refserver, folder)
        environment = dict(os.environ)
        environment.update(
            DISPLAY=display,
            QT_QPA_PLATFORM="xcb",
            HOME=os.path.join(folder, "home"),
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        )
        zelvo = subprocess.Popen([copy, "localhost"], env=environment, stdout=subprocess.DEVNULL)
        try:
            run(zelvo)
        finally:
            zelvo.kill()
            zelvo.wait()
            server.terminate()
            server.wait()
            xvfb.terminate()
            xvfb.wait()
    print("PASS", flush=True)


def run(zelvo):
    pyatspi.Registry.registerEventListener(listen, "object:property-change:accessible-name")
    app = wait_for("the program on the accessibility bus", application)

    user = wait_for("the field \"Benutzer\"", lambda: control(app, "Benutzer"))
    no_identifiers(app, "login")
    user.queryEditableText().setTextContents(USER)
    control(app, "Passwort").queryEditableText().setTextContents(PASSWORD)
    press(control(app, "Anmelden", ["push button"]), "\"Anmelden\"")

    tile = wait_for("the tile \"Ticket\" after the login", lambda: control(app, "Ticket", ["push button"]))
    no_identifiers(app, "home page")
    press(tile, "the tile \"Ticket\"")

    def ticket_buttons():
        names = [
            name for _, role, name in spoken_window(app) if role == "push button" and re.match(r"\d+ Minuten?,", name)
        ]
        return names if len(names) == 8 else None

    names = wait_for("eight ticket buttons", ticket_buttons, app=app)
    print("ticket buttons: " + " | ".join(names), flush=True)
    if names[0] != "30 Minuten, 1,50 €, Kurz online":
        fail("the first ticket button reads \"%s\"" % names[0])
    no_identifiers(app, "ticket page")
    twice = [
        name for _, role, name in spoken_window(app) if role == "label" and re.match(r"\d+\s+Minuten?\s", name)
    ]
    if twice:
        fail("the captions are read after their buttons again: " + " | ".join(twice))

    # Three tickets: the buttons say so, and a screen reader is told.
    del heard[:]
    # Under load the slider can show a moment after the buttons, while the page still slides in.
    slider = wait_for("the count slider", lambda: control(app, "Anzahl", ["slider"]), app=app)
    slider.queryValue().currentValue = 3.0
    wait_for(
        "the new name of the first ticket button",
        lambda: ("push button", "3 x 30 Minuten, 1,50 € / 4,50 €, Kurz online") in heard,
        20,
    )

    press(control(app, "Zurück", ["push button"]), "\"Zurück\"")
    press(wait_for("the tile \"Ticket Check\"", lambda: control(app, "Ticket Check", ["push button"])), "the tile")
    code = wait_for("the field \"Ticketcode\"", lambda: control(app, "Ticketcode"))
    code.queryEditableText().setTextContents("XXXXXX")
    del heard[:]
    check = wait_for("\"Ticket prüfen\"", lambda: control(app, "Ticket prüfen", ["push button"]))
    press(check, "\"Ticket prüfen\"")
    result = wait_for(
        "the check result, announced",
        lambda: next((name for role, name in heard if role == "label" and name), None),
        20,
    )
    print("check result: " + result, flush=True)
    if not control(app, result, ["label"]):
        fail("the announced result \"%s\" is not on the screen" % result)
    if zelvo.poll() is not None:
        fail("the program ended with %s" % zelvo.returncode)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        fail(__doc__)
    main(sys.argv[1], sys.argv[2])
