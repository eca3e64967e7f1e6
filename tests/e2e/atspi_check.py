"""What a screen reader reads of the running Portlotse, through AT-SPI.

Presses "RS232-Diagnose" through its action, then checks that the eight fields
are called COM 1 to COM 8, carry their texts and describe why (the hints),
that the help texts and the banner can be read, and that "Reset" takes the
descriptions away. The button and the panel name COM33, a port outside
COM1..COM8 (PORTLOTSE_OUTSIDE is its pseudo-terminal), until Reset. Exits
non-zero with a line for each failure."""
import os
import re
import sys
import time

import pyatspi

EXPECTED = ["vorhanden", "vorhanden"] + [" nicht verf\u00fcgbar"] * 6
HELP = [
    "Portlotse zeigt alle aktuell nicht ge\u00f6ffneten RS232 Schnittstellen des Rechners.",
    "2. Starten Sie die RS232-Diagnose und merken Sie sich die verf\u00fcgbaren Ports",
    "In der verwendeten Software  (z.B. Wendra 200) muss diese COM-Nr angew\u00e4hlt werden",
]


# A loaded machine may take long to start the program under strace and its
# accessibility bus by activation.
def find_app(name, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return None


def main():
    failures = []
    app = find_app("Portlotse")
    if app is None:
        print("atspi: Portlotse never appeared on the accessibility bus")
        return 1
    nodes = list(walk(app))
    button = next((n for n in nodes if n.getRoleName() == "push button" and n.name == "RS232-Diagnose"), None)
    if button is None:
        print("atspi: no button called RS232-Diagnose")
        return 1
    button.queryAction().doAction(0)

    fields = {}
    for _ in range(50):
        time.sleep(0.1)
        fields = {n.name: text_of(n) for n in walk(app) if n.getRoleName() == "text"}
        if all(fields.get(f"COM {i + 1}") == EXPECTED[i] for i in range(8)):
            break
    for i in range(8):
        name = f"COM {i + 1}"
        if fields.get(name) != EXPECTED[i]:
            failures.append(f"field {name!r}: {fields.get(name)!r}, expected {EXPECTED[i]!r}")
    if len(fields) != 8:
        failures.append(f"eight fields expected, found {sorted(fields)}")

    described = {n.name: n.description for n in walk(app) if n.getRoleName() == "text"}
    why = {
        "COM 1": r"COM1 = /dev/pts/\d+ \(\u00fcber dosdevices/com1\) \u2013 Pseudo-Terminal",
        "COM 3": r"COM3 \u2013 Nummer nicht vergeben",
    }
    for name, pattern in why.items():
        if not re.fullmatch(pattern, described.get(name) or ""):
            failures.append(f"field {name!r} described as {described.get(name)!r}")
    outside = (
        "Au\u00dferhalb von COM1\u2013COM8: COM33 = " + os.environ["PORTLOTSE_OUTSIDE"] + " \u2013 Pseudo-Terminal."
    )
    panel = next((n for n in walk(app) if n.name.strip() == "Diagnose"), None)
    if panel is None:
        failures.append("no panel called Diagnose")
    for node in (button, panel):
        if node is not None:
            said = node.description or ""
            if outside not in said:
                failures.append(f"{node.name!r} does not name COM33: {said!r}")
            if "letzten Diagnose" in said:
                failures.append(f"{node.name!r} compares the first sweep with one before: {said!r}")
    reset = next((n for n in walk(app) if n.getRoleName() == "push button" and n.name == "Reset"), None)
    if reset is None:
        failures.append("no button called Reset")
    else:
        reset.queryAction().doAction(0)
        for _ in range(50):
            time.sleep(0.1)
            left = [n.name for n in walk(app) if n.getRoleName() == "text" and n.description]
            if not left:
                break
        if left:
            failures.append(f"still described after Reset: {left}")
        for node in (button, panel):
            if node is not None and node.description:
                failures.append(f"{node.name!r} still described after Reset: {node.description!r}")

    texts = [n.name for n in walk(app) if n.getRoleName() in ("static", "label")]
    for line in HELP:
        if line not in texts:
            failures.append(f"help text not readable: {line!r}")
    bars = [n.name for n in walk(app) if n.getRoleName() == "status bar"]
    if not bars or not bars[0].startswith("+++ ") or "Portlotse-Werkstatt" not in bars[0]:
        failures.append(f"banner not readable: {bars!r}")
    logos = [n.name for n in walk(app) if n.getRoleName() in ("image", "icon")]
    if "Portlotse-Werkstatt" not in logos:
        failures.append(f"logo unnamed: {logos!r}")

    for failure in failures:
        print("atspi:", failure)
    print(f"atspi: {len(fields)} fields, {len(texts)} texts, banner {bars[:1]!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
