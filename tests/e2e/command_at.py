#!/usr/bin/env python3
"""Sends one command to a playing program and prints the wall-clock moment it was sent
(seconds since the epoch), taken once the connection is up, just before the command goes.

  command_at.py mpris METHOD [ARG...]
                                    calls org.mpris.MediaPlayer2.Player.METHOD of the player
                                    on the session bus (Pause, Play, Next, ...); an ARG that
                                    starts with / is an object path, any other an int64
                                    (SetPosition /net/marivenn/Player/Track/0 20000000)
  command_at.py mpv SOCKET WORDS... sends mpv the command WORDS over its IPC socket
"""
import json
import socket
import sys
import time


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "mpris":
        import dbus
        bus = dbus.SessionBus()
        player = dbus.Interface(bus.get_object("org.mpris.MediaPlayer2.marivenn",
                                               "/org/mpris/MediaPlayer2"),
                                "org.mpris.MediaPlayer2.Player")
        method = getattr(player, sys.argv[2])
        arguments = [dbus.ObjectPath(a) if a.startswith("/") else dbus.Int64(int(a))
                     for a in sys.argv[3:]]
        sent = time.time()
        method(*arguments)
    elif len(sys.argv) >= 4 and sys.argv[1] == "mpv":
        connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        connection.connect(sys.argv[2])
        words = [json.loads(w) if w in ("true", "false") else w for w in sys.argv[3:]]
        message = (json.dumps({"command": words}) + "\n").encode()
        sent = time.time()
        connection.sendall(message)
        connection.recv(4096)
        connection.close()
    else:
        sys.exit(__doc__)
    print(f"{sent:.6f}")


if __name__ == "__main__":
    main()
