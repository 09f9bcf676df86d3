#!/usr/bin/python3
"""Reads the home page of a running tavrin through the accessibility bus, as a screen reader does.

usage: accessibility_names.py PID
Prints what it heard; exits 1 naming every control a screen reader would announce without a name or
under the wrong one.
"""
import sys
import time

import pyatspi

# Roles a screen reader announces by name when the focus lands on them.
NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PAGE_TAB,
}


def find_app(pid, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.3)
    return None


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(node, out):
    for child in node:
        if child is None or not showing(child):
            continue
        out.append(child)
        walk(child, out)


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return None


def main():
    pid = int(sys.argv[1])
    app = find_app(pid, 60)
    if app is None:
        print("FAIL: the program never appeared on the accessibility bus")
        return 1
    # The window is there once it has its controls; pages are built while it starts.
    controls = []
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        controls = []
        walk(app, controls)
        if any(c.name == "输出" for c in controls):
            break
        time.sleep(0.5)

    heard = [(c.getRole(), c.name) for c in controls]
    for c, (role, name) in zip(controls, heard):
        if role in NAMED_ROLES:
            print(f"{c.getRoleName()}\t{name}")

    failures = []
    names = {name for _, name in heard}
    for expected in ("栏目ID", "输出", "关闭", "最小化"):
        if expected not in names:
            failures.append(f"nothing is named {expected!r}")
    # The field after the label 栏目ID is heard by that label.
    if not any(role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY) and name == "栏目ID" for role, name in heard):
        failures.append("no edit field named '栏目ID'")
    # A drop-down list is heard by its current item; its label comes through the labelled-by relation.
    for c in controls:
        if c.getRole() == pyatspi.ROLE_COMBO_BOX and not labelled_by(c):
            failures.append(f"drop-down list {c.name!r} has no label")
    kinds = {c.name: labelled_by(c) for c in controls if c.getRole() == pyatspi.ROLE_COMBO_BOX}
    if kinds.get("顶级栏目") != "类型":
        failures.append(f"the list 顶级栏目 is labelled {kinds.get('顶级栏目')!r}, not '类型'")
    unnamed = [c for c in controls if c.getRole() in NAMED_ROLES and not c.name.strip()]
    for c in unnamed:
        failures.append(f"a {c.getRoleName()} without a name")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(controls)} controls showing, {len(unnamed)} without a name")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
