#!/usr/bin/python3
# A stand-in for a desktop's global-shortcuts portal backend
# (org.freedesktop.impl.portal.GlobalShortcuts), for the real
# xdg-desktop-portal frontend to forward to on a test's private bus.
#
# It binds every shortcut to its preferred trigger, unless the test told it
# to bind a shortcut to another trigger or to none. The test drives it
# through org.jotterly.test.ShortcutsControl on /control:
#   Press(id)             the desktop reports the shortcut pressed and released
#   Rebind(id, trigger)   the user changed the binding in the desktop's settings
#   Override(id, trigger) how the next bind answers for that id ("" = unbound)
#   Binds() -> s          every BindShortcuts call so far, as JSON
# It prints "ready" once its names are on the bus.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = sys.argv[1] if len(sys.argv) > 1 else "org.freedesktop.impl.portal.JotterlyTest"
IMPL = "org.freedesktop.impl.portal.GlobalShortcuts"
SESSION = "org.freedesktop.impl.portal.Session"
CONTROL = "org.jotterly.test.ShortcutsControl"
PORTAL_PATH = "/org/freedesktop/portal/desktop"


class Session(dbus.service.Object):
    def __init__(self, bus, path, owner):
        super().__init__(bus, path)
        self.owner = owner

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.owner.sessions.pop(self.__dbus_object_path__, None)
        self.remove_from_connection()


class Backend(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.sessions = {}
        self.shortcuts = {}  # session -> {id: (description, trigger)}
        self.overrides = {}
        self.binds = []

    def bound(self, session):
        return dbus.Array(
            [dbus.Struct((sid, dbus.Dictionary({"description": d, "trigger_description": t}, signature="sv")))
             for sid, (d, t) in self.shortcuts.get(session, {}).items()],
            signature="(sa{sv})")

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        self.sessions[str(session_handle)] = Session(self.bus, session_handle, self)
        self.shortcuts[str(session_handle)] = {}
        return dbus.UInt32(0), dbus.Dictionary({"session_handle": dbus.ObjectPath(session_handle)}, signature="sv")

    @dbus.service.method(IMPL, in_signature="ooa(sa{sv})sa{sv}", out_signature="ua{sv}")
    def BindShortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        session = str(session_handle)
        record = []
        table = {}
        for sid, values in shortcuts:
            sid = str(sid)
            preferred = str(values.get("preferred_trigger", ""))
            description = str(values.get("description", ""))
            trigger = self.overrides.get(sid, preferred)
            table[sid] = (description, trigger)
            record.append({"id": sid, "description": description, "preferred_trigger": preferred})
        self.shortcuts[session] = table
        self.binds.append(record)
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.bound(session)}, signature="sv")

    @dbus.service.method(IMPL, in_signature="oo", out_signature="ua{sv}")
    def ListShortcuts(self, handle, session_handle):
        return dbus.UInt32(0), dbus.Dictionary({"shortcuts": self.bound(str(session_handle))}, signature="sv")

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IMPL, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, backend):
        super().__init__(bus, "/control")
        self.backend = backend

    @dbus.service.method(CONTROL, in_signature="s", out_signature="b")
    def Press(self, shortcut_id):
        found = False
        for session, table in self.backend.shortcuts.items():
            if shortcut_id in table and table[shortcut_id][1]:
                stamp = dbus.UInt64(GLib.get_monotonic_time() // 1000)
                empty = dbus.Dictionary({}, signature="sv")
                self.backend.Activated(dbus.ObjectPath(session), shortcut_id, stamp, empty)
                self.backend.Deactivated(dbus.ObjectPath(session), shortcut_id, stamp, empty)
                found = True
        return found

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="b")
    def Rebind(self, shortcut_id, trigger):
        found = False
        for session, table in self.backend.shortcuts.items():
            if shortcut_id in table:
                table[shortcut_id] = (table[shortcut_id][0], str(trigger))
                self.backend.ShortcutsChanged(dbus.ObjectPath(session), self.backend.bound(session))
                found = True
        return found

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def Override(self, shortcut_id, trigger):
        self.backend.overrides[str(shortcut_id)] = str(trigger)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Binds(self):
        return json.dumps(self.backend.binds, ensure_ascii=False)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    backend = Backend(bus)
    Control(bus, backend)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    bus.call_on_disconnection(lambda _conn: loop.quit())
    loop.run()
    del name


if __name__ == "__main__":
    main()
