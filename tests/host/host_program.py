"""kelvro-host as a process, and the databases past it, for tests that start it.

The test is called with the program and the plug-in's file, and has MONGODB_URL and REDIS_URL in its
environment.
"""

import datetime
import json
import os
import pathlib
import pty
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import fcntl
import pymongo

HOST, PLUGIN = sys.argv[1:3]
DATABASE = "kelvrostorage"
# Of what takes time on a busy machine.
PATIENCE = 120
# Nobody else's devices.
DEVICE, OTHER, THIRD = 912000001, 912000002, 912000003
DEVICES = (DEVICE, OTHER, THIRD)
START = 1767225600  # 2026-01-01T00:00:00Z


def later():
    """A time until which everything that is stored is kept."""
    return datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=1)


def eventually(condition, what="it"):
    """Asks until it holds, and gives what it gave. `what` is a text, or says what there is instead."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if result := condition():
            return result
        time.sleep(0.02)
    raise AssertionError(f"in vain waited for: {what() if callable(what) else what}")


def redis(database, *command):
    result = subprocess.run(
        ["redis-cli", "-u", os.environ["REDIS_URL"], "-n", str(database), *map(str, command)],
        capture_output=True, encoding="utf-8", timeout=30, check=True,
    )
    return result.stdout.rstrip("\n")


def unreachable_url():
    """Of a MongoDB server that is not there."""
    return "mongodb://user:secret@127.0.0.1:1/?serverSelectionTimeoutMS=300"


class Terminal:
    """One of so many columns and 24 lines; `its_side` is for a program, `end` gives what it wrote."""

    def __init__(self, columns):
        self.ours, self.its_side = pty.openpty()
        fcntl.ioctl(self.its_side, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def type(self, text):
        os.write(self.ours, text.encode())

    def end(self):
        """Waits until the program has let go of it."""
        os.close(self.its_side)
        written = b""
        try:
            while piece := os.read(self.ours, 65536):
                written += piece
        except OSError:  # how Linux says so
            pass
        os.close(self.ours)
        return written.decode().replace("\r\n", "\n")


class ProgramTest(unittest.TestCase):
    """The program, the plug-in's database, and a folder of the test's own."""

    @classmethod
    def setUpClass(cls):
        cls.client = pymongo.MongoClient(os.environ["MONGODB_URL"])
        cls.addClassCleanup(cls.client.close)
        cls.database = cls.client[DATABASE]

    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)

    def write(self, name, text, mode=0o600):
        file = self.folder / name
        file.write_text(text, encoding="utf-8")
        file.chmod(mode)
        return file

    def run_program(self, command, text="", **environment):
        """The program to its end, with `text` as its input."""
        return subprocess.run(
            list(map(str, command)), capture_output=True, encoding="utf-8", timeout=PATIENCE,
            input=text, env={**os.environ, **environment}, check=False,
        )

    def start_program(self, command):
        process = subprocess.Popen(
            list(map(str, command)), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, encoding="utf-8",
        )
        self.addCleanup(self.end, process)
        return process

    @staticmethod
    def end(process):
        if process.poll() is None:
            process.kill()
        process.communicate()


class HostTest(ProgramTest):
    """The program with the common servers, and records of devices of its own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A store lays its collections out only if they are not there yet.
        for command in ("uplinks", "values"):
            subprocess.run(
                [HOST, command, "--plugin", PLUGIN, "--device", "1"], check=True, timeout=60,
                capture_output=True,
            )

    def setUp(self):
        super().setUp()
        self.forget()
        self.addCleanup(self.forget)

    def forget(self):
        for collection in ("ul_messages", "dl_messages", "eav_values", "eav_events"):
            self.database[collection].delete_many({"modem_id": {"$in": DEVICES}})
        for collection in ("states", "dl_queues"):
            self.database[collection].delete_many({"_id": {"$in": DEVICES}})

    def arguments(self, *words):
        # After the words of the command, of which "state show" has two.
        return [HOST, *map(str, words), "--plugin", PLUGIN]

    def host(self, *words, **environment):
        return self.run_program(self.arguments(*words), **environment)

    def done(self, *words, **environment):
        result = self.host(*words, **environment)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result

    def fails(self, status, *words, **environment):
        """What the program says when it ends with the status; it never prints a result then."""
        result = self.host(*words, **environment)
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        return result.stderr

    def records(self, *words):
        return [json.loads(line) for line in self.done(*words, "--json").stdout.splitlines()]

    def on_terminal(self, columns, *words, typed=""):
        """Its exit status and all that it writes on a terminal of so many columns."""
        terminal = Terminal(columns)
        side = terminal.its_side
        program = subprocess.Popen(self.arguments(*words), stdin=side, stdout=side, stderr=side)
        terminal.type(typed)
        written = terminal.end()
        return program.wait(timeout=60), written


def main(arguments=2):
    """`arguments` are the test's own; those after them are unittest's."""
    unittest.main(argv=[sys.argv[0], *sys.argv[1 + arguments:]], verbosity=2)
