#!/usr/bin/python3
"""A stand-in for the desktop's notification server, for tests.

Owns org.freedesktop.Notifications on the session bus named by
DBUS_SESSION_BUS_ADDRESS and prints one JSON line per event on stdout:
{"ready": name} once the name is owned, {"notify": {...}} for every Notify
call, {"close": id} for every CloseNotification call, {"done": line} once a line from stdin was acted on
(its signal is on the bus by then). Lines on stdin make it
act as a user would:
  invoke ID KEY      emit ActionInvoked(ID, KEY)
  closed ID REASON   emit NotificationClosed(ID, REASON)
  sync               nothing (its "done" tells that all before it is done)
  quit               leave the bus and end

Arguments: --capabilities a,b,c (default "actions,body"), --first-id N
(the first id it gives, default 1) and --record FILE (the events also go
there: for a copy the bus starts, whose output nobody reads).
"""

import argparse
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


RECORD = None


def say(event):
    line = json.dumps(event, ensure_ascii=False) + "\n"
    sys.stdout.write(line)
    sys.stdout.flush()
    if RECORD:
        with open(RECORD, "a", encoding="utf-8") as record:
            record.write(line)


def plain(value):
    """D-Bus values as JSON: hints keep their numbers and strings."""
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64,
                          dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, capabilities, first_id):
        super().__init__(bus, PATH)
        self.capabilities = capabilities
        self.next_id = first_id

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        nid = int(replaces_id) or self.next_id
        if not replaces_id:
            self.next_id += 1
        say({"notify": {"id": nid, "app_name": str(app_name), "app_icon": str(app_icon),
                        "summary": str(summary), "body": str(body), "actions": plain(actions),
                        "hints": plain(hints), "timeout": int(timeout)}})
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        say({"close": int(nid)})
        self.NotificationClosed(nid, 3)

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "tests", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--capabilities", default="actions,body")
    parser.add_argument("--first-id", type=int, default=1)
    parser.add_argument("--record", help="also append the events to this file")
    args = parser.parse_args()
    global RECORD
    RECORD = args.record

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    capabilities = [c for c in args.capabilities.split(",") if c]
    server = Server(bus, capabilities, args.first_id)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()

    pending = b""

    def act(words):
        if words[:1] == ["invoke"] and len(words) == 3:
            server.ActionInvoked(dbus.UInt32(int(words[1])), words[2])
        elif words[:1] == ["closed"] and len(words) == 3:
            server.NotificationClosed(dbus.UInt32(int(words[1])), dbus.UInt32(int(words[2])))
        elif words[:1] == ["quit"]:
            return False
        return True

    # Read straight from the descriptor: several lines may come at once.
    def on_input(fd, condition):
        nonlocal pending
        chunk = os.read(fd, 4096)
        if not chunk:
            # Started by the bus, with nothing on stdin: it keeps serving.
            if not RECORD:
                loop.quit()
            return False
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            if not act(line.decode().split()):
                loop.quit()
                return False
            say({"done": line.decode()})
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_input)
    say({"ready": bus.get_unique_name()})
    loop.run()
    del name


if __name__ == "__main__":
    main()
