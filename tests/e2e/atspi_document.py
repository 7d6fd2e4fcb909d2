"""Reads the editor's document as a screen reader does, over AT-SPI on D-Bus, and prints
what it learns one fact a line (key=value), for the end-to-end test to compare:

  atspi_document.py PID

text        the document's whole text, with \\n and \\t written out
child.N     the role and name of the document's Nth child
table.*     the first table: its rows, columns, spans, headers, cells' texts
image.*     the first picture: its name and size on the screen
link.*      the first link: its name, target and actions
caret       the document's caret offset, and the text of the cell that has the caret
"""
import sys

import dbus

from atspi_bus import accessibility_bus, application

ACCESSIBLE = "org.a11y.atspi.Accessible"
TEXT = "org.a11y.atspi.Text"
TABLE = "org.a11y.atspi.Table"
COMPONENT = "org.a11y.atspi.Component"
ACTION = "org.a11y.atspi.Action"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, str(name), str(path)
        self.obj = bus.get_object(self.name, self.path, introspect=False)

    def prop(self, interface, name):
        return self.obj.Get(interface, name, dbus_interface=PROPERTIES)

    def call(self, interface, method, *args):
        return getattr(self.obj, method)(*args, dbus_interface=interface)

    def children(self):
        return [Node(self.bus, n, p) for n, p in self.call(ACCESSIBLE, "GetChildren")]

    def role(self):
        return str(self.call(ACCESSIBLE, "GetRoleName"))

    def label(self):
        return str(self.prop(ACCESSIBLE, "Name"))

    def text(self):
        return str(self.call(TEXT, "GetText", dbus.Int32(0), dbus.Int32(-1)))

    def caret(self):
        return int(self.prop(TEXT, "CaretOffset"))

    def extents(self):
        return [int(v) for v in self.call(COMPONENT, "GetExtents", dbus.UInt32(0))]


def escaped(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def find(node, name, role, depth=0):
    try:
        if depth > 0 and node.label() == name and node.role() == role:
            return node
    except dbus.DBusException:
        return None
    if depth > 14:
        return None
    for child in node.children():
        found = find(child, name, role, depth + 1)
        if found:
            return found
    return None



def main():
    pid = int(sys.argv[1])
    bus = accessibility_bus()
    found = application(bus, pid)
    app = Node(bus, *found) if found else None
    document = find(app, "Document", "text") if app else None
    if not document:
        return 1
    out = []
    out.append("text=" + escaped(document.text()))
    children = document.children()
    for i, child in enumerate(children):
        out.append("child.%d=%s:%s" % (i, child.role(), child.label()))
    tables = [c for c in children if c.role() == "table"]
    if tables:
        table = tables[0]
        rows, columns = int(table.prop(TABLE, "NRows")), int(table.prop(TABLE, "NColumns"))
        out.append("table.size=%dx%d" % (rows, columns))
        out.append("table.cells=%d" % len(table.children()))
        for r in range(rows):
            for c in range(columns):
                cell = Node(bus, *table.call(TABLE, "GetAccessibleAt", dbus.Int32(r), dbus.Int32(c)))
                span = (int(table.call(TABLE, "GetRowExtentAt", dbus.Int32(r), dbus.Int32(c))),
                        int(table.call(TABLE, "GetColumnExtentAt", dbus.Int32(r), dbus.Int32(c))))
                out.append("table.cell.%d.%d=%s:%s:%dx%d" % (r, c, cell.role(), escaped(cell.text()), span[0], span[1]))
                x, y, w, h = cell.extents()
                tx, ty, tw, th = table.extents()
                inside = w > 0 and h > 0 and x >= tx and y >= ty and x + w <= tx + tw and y + h <= ty + th
                out.append("table.cell.%d.%d.inside=%s" % (r, c, "yes" if inside else "no"))
        for c in range(columns):
            out.append("table.heading.%d=%s" % (c, table.call(TABLE, "GetColumnDescription", dbus.Int32(c))))
            header = table.call(TABLE, "GetColumnHeader", dbus.Int32(c))
            out.append("table.header.%d=%s" % (c, Node(bus, *header).label() if str(header[1]) != "/org/a11y/atspi/null" else ""))
        # The cell that has the caret: its own text's caret is not -1.
        with_caret = []
        for cell in table.children():
            if cell.caret() >= 0:
                with_caret.append("%s@%d" % (escaped(cell.text()), cell.caret()))
        out.append("caret.cells=" + ",".join(with_caret))
    out.append("caret=%d" % document.caret())
    images = [c for c in children if c.role() in ("image", "graphic")]
    if images:
        x, y, w, h = images[0].extents()
        out.append("image.name=" + images[0].label())
        out.append("image.size=%dx%d" % (w, h))
        offset = document.text().find("\ufffc")
        cx, cy, cw, ch = [int(v) for v in document.call(TEXT, "GetCharacterExtents", dbus.Int32(offset), dbus.UInt32(0))]
        out.append("image.character=%s" % ("same" if (cx, cy, cw, ch) == (x, y, w, h) else "%d %d %d %d vs %d %d %d %d" % (cx, cy, cw, ch, x, y, w, h)))
    links = [c for c in children if c.role() == "link"]
    for i, link in enumerate(links):
        out.append("link.%d=%s:%s" % (i, link.label(), link.prop(ACCESSIBLE, "Description")))
        out.append("link.%d.actions=%d" % (i, int(link.prop(ACTION, "NActions"))))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
