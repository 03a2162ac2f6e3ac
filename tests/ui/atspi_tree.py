# hensai as the accessibility bus shows it, for the scripts beside this one.
import sys
import time

import pyatspi


def find(node, name, role=None, depth=0):
    """The first node of that name (and role, when given)."""
    if node is None or depth > 30:
        return None
    if node.name == name and (role is None or node.getRoleName() == role):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), name, role, depth + 1)
        if found is not None:
            return found
    return None


def wait_for(what, description):
    """what() once it is not None, for up to ten seconds; the script fails without it."""
    for _ in range(100):
        found = what()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"FAIL: {description}")


def hensai():
    """The running program's node, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "hensai":
            return app
    return None


def application():
    return wait_for(hensai, "hensai is not on the accessibility bus")
