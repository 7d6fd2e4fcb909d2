"""What every accessibility query script starts with: the accessibility bus, and the
application on it that a process owns."""
import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"


def accessibility_bus():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    return dbus.bus.BusConnection(str(address))


def application(bus, pid):
    """The (bus name, object path) of the process's application, or None."""
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", introspect=False)
    for app_name, app_path in registry.GetChildren(dbus_interface=ACCESSIBLE):
        if daemon.GetConnectionUnixProcessID(app_name, dbus_interface="org.freedesktop.DBus") == pid:
            return str(app_name), str(app_path)
    return None
