#!/usr/bin/python3
"""Walks one application's accessibility tree as a screen reader sees it
through AT-SPI, and prints every control a user operates that has no name.

Usage: atspi_walk.py APPLICATION-NAME [BUTTON-NAME ...]
Each BUTTON-NAME must be a push button offering a press action.
Exit status: 0 all named, 1 problems printed, 2 the application never showed.
"""
import sys
import time

import pyatspi

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_PAGE_TAB_LIST,
}
# Rows and cells speak their own text; a combo box's drop-down list speaks
# with the box's name.
LEAVES = {
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_TABLE,
}


def find_application(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, path, problems, buttons):
    role = node.getRole()
    here = "%s/%s" % (path, node.getRoleName())
    name = (node.name or "").strip()
    if role in INTERACTIVE and not name:
        problems.append("unnamed: " + here)
    if role == pyatspi.ROLE_PUSH_BUTTON and name:
        try:
            action = node.queryAction()
            buttons[name] = [action.getName(i).lower() for i in range(action.nActions)]
        except NotImplementedError:
            buttons[name] = []
    if role in LEAVES:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, here + (":" + name if name else ""), problems, buttons)


def main():
    app = find_application(sys.argv[1])
    if app is None:
        print("application %s not on the accessibility bus" % sys.argv[1])
        return 2
    problems = []
    buttons = {}
    walk(app, "", problems, buttons)
    for wanted in sys.argv[2:]:
        if wanted not in buttons:
            problems.append("no button " + wanted)
        elif "press" not in buttons[wanted]:
            problems.append("button %s cannot be pressed (%s)" % (wanted, ", ".join(buttons[wanted])))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
