#!/usr/bin/env python3
"""Checks the direction of the code: every #include "folder/…" of a source file under src/ must go
to its own folder or to a layer below it, and the folders must not include each other in a cycle.

    core/*   (0)  widgets (1)  bookings clients settings operators telephony (2)  app (3)

A screen folder never includes another screen folder, and core/ includes no Qt Widgets header.
Prints each offending include as file:line and exits 1; exits 0 when the tree is clean.
Usage: scripts/check-layers.py [SRC_DIR]   (default: the src/ beside this script)
"""
import os
import re
import sys

SCREENS = {"bookings", "clients", "settings", "operators", "telephony"}
RANK = {"core": 0, "widgets": 1, "app": 3, **{s: 2 for s in SCREENS}}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Qt Widgets headers by name (QWidget, QLineEdit, QtWidgets/…); read from the installed Qt when
# present, so every class of the module counts.
WIDGET_HEADERS = {"QtWidgets", "QWidget", "QApplication", "QLineEdit", "QLabel", "QPushButton", "QComboBox",
                  "QTableWidget", "QTableView", "QMessageBox", "QDialog", "QMainWindow", "QSystemTrayIcon"}
for qt in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"):
    if os.path.isdir(qt):
        WIDGET_HEADERS |= {n for n in os.listdir(qt) if n.startswith("Q") and "." not in n}


def unit(path):
    """The folder a file or include belongs to: core/<sub> for core, else the top folder."""
    parts = path.split("/")
    if parts[0] == "core" and len(parts) > 2:
        return "core/" + parts[1]
    return parts[0] if len(parts) > 1 else None


def layer(u):
    return RANK.get(u.split("/")[0]) if u else None


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src"))
    problems = []
    edges = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            here = unit(rel)
            if layer(here) is None:
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    where = f"{rel}:{number}"
                    if kind == "<":
                        base = target.split("/")[-1]
                        if here.startswith("core") and (base in WIDGET_HEADERS or target.startswith("QtWidgets")):
                            problems.append(f"{where}: core/ includes the Qt Widgets header <{target}>")
                        continue
                    there = unit(target)
                    if layer(there) is None or there == here:
                        continue
                    edges.setdefault(here, set()).add(there)
                    if layer(there) > layer(here):
                        problems.append(f"{where}: {here}/ includes {target}, a layer above it")
                    elif layer(there) == layer(here) and layer(here) == 2:
                        problems.append(f"{where}: the screen folder {here}/ includes {target} of another screen")
    # Cycles between folders (the core subfolders included).
    seen, stack = set(), []

    def visit(u):
        if u in stack:
            cycle = stack[stack.index(u):] + [u]
            problems.append("include cycle between folders: " + " -> ".join(cycle))
            return
        if u in seen:
            return
        seen.add(u)
        stack.append(u)
        for v in sorted(edges.get(u, ())):
            visit(v)
        stack.pop()

    for u in sorted(edges):
        visit(u)
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} problem(s)")
        return 1
    print("check-layers: every include goes to its own folder or a layer below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
