#!/usr/bin/env python3
"""Prints where to click a window's controls, taken from its Designer .ui file.

    ui_points.py PREFIX FILE.ui

For every named widget, one shell assignment PREFIX<name>="X Y": the centre of the widget in
its window's client area, as Qt places it (the sum of the geometries of the widget and the
widgets it lies in). The pages of a tab widget carry no geometry of their own; each page also
gets PREFIX<page>_TAB, the centre of its tab.
"""

import sys
import xml.etree.ElementTree as ET

# Where a tab widget puts its pages: below the tab strip, inside the frame.
PAGE_OFFSET = (2, 22)
# The main window gives every tab this width (the last one takes what is left).
TAB_WIDTH = 150


def geometry(widget):
    rect = widget.find("./property[@name='geometry']/rect")
    if rect is None:
        return None
    return tuple(int(rect.find(field).text) for field in ("x", "y", "width", "height"))


def walk(widget, origin, points, tab_widgets, top=False):
    name = widget.get("name")
    rect = geometry(widget)
    if top:
        x, y = 0, 0  # the window's own position is not part of its client area
    elif rect is not None:
        x, y = origin[0] + rect[0], origin[1] + rect[1]
        # QRect::center() rounds down from the last pixel inwards.
        points[name] = (x + (rect[2] - 1) // 2, y + (rect[3] - 1) // 2)
    else:
        x, y = origin
    children = widget.findall("./widget")
    if widget.get("class") in tab_widgets:
        for index, page in enumerate(children):
            left = x + TAB_WIDTH * index
            right = left + TAB_WIDTH if index + 1 < len(children) else x + rect[2]
            points[page.get("name") + "_TAB"] = ((left + right) // 2, y + PAGE_OFFSET[1] // 2)
            walk(page, (x + PAGE_OFFSET[0], y + PAGE_OFFSET[1]), points, tab_widgets)
    else:
        for child in children:
            walk(child, (x, y), points, tab_widgets)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    prefix, path = sys.argv[1:]
    ui = ET.parse(path).getroot()
    # A class of our own that extends QTabWidget lays out its pages as QTabWidget does.
    tab_widgets = {"QTabWidget"} | {
        custom.findtext("class") for custom in ui.findall("./customwidgets/customwidget")
        if custom.findtext("extends") == "QTabWidget"}
    points = {}
    walk(ui.find("./widget"), (0, 0), points, tab_widgets, top=True)
    for name, (x, y) in points.items():
        print(f'{prefix}{name}="{x} {y}"')


if __name__ == "__main__":
    main()
