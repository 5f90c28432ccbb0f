"""Runs kelvro-host with the real plug-in and real servers: its exit status and what it prints.

usage: demo_mongotest.py KELVRO-HOST PLUGIN DATA, with MONGODB_URL and REDIS_URL in the environment
"""

import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

HOST, PLUGIN, DATA = sys.argv[1:4]
ACCOUNT = "51 read, 51 stored, 51 read back equal, 0 lost"


def settings():
    redis = urllib.parse.urlsplit(os.environ["REDIS_URL"])
    return {
        "url": os.environ["MONGODB_URL"],
        "redis": {
            "host": redis.hostname,
            "port": redis.port or 6379,
            "auth": urllib.parse.unquote(redis.password or ""),
        },
    }


class Demo(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)
        self.settings = self.write("settings.json", json.dumps(settings()))
        # Two seconds of the meter's readings, for the tests that are not about them.
        readings = pathlib.Path(DATA, "meter_readings.ndjson").read_text(encoding="utf-8")
        self.few_readings = self.write(
            "readings.ndjson", "".join(readings.splitlines(keepends=True)[:64])
        )

    def write(self, name, text):
        file = self.folder / name
        file.write_text(text, encoding="utf-8")
        return file

    def run_host(self, *arguments):
        return subprocess.run(
            [HOST, *map(str, arguments)], capture_output=True, encoding="utf-8", timeout=120
        )

    def demo(self, *arguments, plugin=PLUGIN, settings_file=None, few=True):
        readings = ("--readings", self.few_readings) if few else ()
        return self.run_host(
            "demo", "--plugin", plugin, "--settings", settings_file or self.settings,
            *readings, *arguments,
        )

    def expect_account(self, result, account=ACCOUNT):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(account, result.stdout.splitlines())

    def expect_failure(self, result, *texts):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        for text in texts:
            self.assertIn(text, result.stderr)

    def test_accounts_for_every_record(self):
        result = self.demo(few=False)
        self.expect_account(result)
        for line in (
            f"uplink messages: {ACCOUNT}",
            "meter readings: 8960 read, 8960 stored, 8960 read back equal, 0 lost",
            "events: 11 found, 11 stored, 11 read back equal, 0 lost",
            "downlink commands: 51 issued, 51 stored, 51 read back equal, 0 lost",
            "driver states: 51 kept, 51 stored, 51 read back equal, 0 lost",
            "downlink queues: 51 made, 51 stored, 51 read back equal, 0 lost",
            "registry entries: 51 made, 51 stored, 51 read back equal, 0 lost",
        ):
            self.assertIn(line, result.stdout.splitlines())

    def test_draws_the_power_curve(self):
        self.expect_account(self.demo(few=False))
        result = self.run_host(
            "plot", "--plugin", PLUGIN, "--settings", self.settings,
            "--output", self.folder / "power",
        )
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("280 values of 1-0:1.7.0 of device 31650618", result.stdout)
        svg = (self.folder / "power.svg").read_text(encoding="utf-8")
        for text in ("1-0:1.7.0 (kW)", "Time (UTC), 2019-03-24", "14:06:00"):
            self.assertIn(text, svg)
        self.assertTrue((self.folder / "power.png").read_bytes().startswith(b"\x89PNG"))

    def test_says_what_it_cannot_draw(self):
        result = self.run_host(
            "plot", "--plugin", PLUGIN, "--settings", self.settings, "--obis", "9-9:9.9.9"
        )
        self.expect_failure(result, "no values of 9-9:9.9.9 of device 31650618")

    def test_can_be_repeated_on_the_same_server(self):
        self.expect_account(self.demo("--decoder=shipped"))
        result = self.demo("--decoder=shipped")
        self.expect_account(result)
        self.assertIn("Deleted 51 messages of an earlier demo.", result.stdout)

    def test_prints_no_control_characters_into_a_file(self):
        self.assertNotRegex(self.demo().stdout, "[\x00-\x09\x0b-\x1f]")

    def test_shows_the_plugins_log_lines_only_when_asked(self):
        self.assertEqual(self.demo().stderr, "")
        self.assertIn("Save UL message", self.demo("--verbose").stderr)

    def test_reports_bad_lines_and_stores_the_rest(self):
        good = {"id": "91919191", "meter": "unknownmake", "media": "water", "total_m3": 0.1}
        lines = [
            json.dumps({"telegram": "0aff", "decoded": good}),
            "no JSON",
            json.dumps({"telegram": "0af", "decoded": good}),
            json.dumps({"telegram": "0aff", "decoded": {**good, "id": None}}),
        ]
        file = self.write("telegrams.ndjson", "\n".join(lines))
        result = self.demo("--input", file)
        self.expect_account(
            result, "4 read, 3 rejected, 1 stored, 1 read back equal, 0 lost"
        )
        for number in (2, 3, 4):
            self.assertIn(f"{file}, line {number} rejected: ", result.stdout)

    def test_fails_without_any_telegram(self):
        file = self.write("telegrams.ndjson", "no JSON\n")
        self.expect_failure(self.demo("--input", file), f"{file} holds no record")

    def test_names_a_plugin_file_that_is_missing(self):
        self.expect_failure(self.demo(plugin="/nonexistent.so"), "/nonexistent.so")

    def test_names_a_file_that_is_no_plugin(self):
        self.expect_failure(self.demo(plugin=self.settings), str(self.settings))

    def test_names_a_settings_file_that_is_missing(self):
        self.expect_failure(self.demo(settings_file="/nonexistent"), "/nonexistent", "No such file")

    def test_names_a_server_that_cannot_be_reached(self):
        url = "mongodb://user:secret@127.0.0.1:1/?serverSelectionTimeoutMS=300"
        file = self.write("unreachable.json", json.dumps({**settings(), "url": url}))
        result = self.demo(settings_file=file)
        self.expect_failure(result, "opening the message store at mongodb://127.0.0.1:1/")
        self.assertNotIn("secret", result.stdout + result.stderr)

    def test_names_a_redis_server_that_cannot_be_reached(self):
        unreachable = {**settings(), "redis": {"host": "127.0.0.1", "port": 1}}
        file = self.write("unreachable.json", json.dumps(unreachable))
        self.expect_failure(self.demo(settings_file=file), "127.0.0.1:1")

    def test_tells_wrong_usage_from_failure(self):
        self.assertEqual(self.run_host().returncode, 2)
        self.assertEqual(self.run_host("demo").returncode, 2)
        self.assertEqual(self.demo("--decoder=nothing").returncode, 2)

    def test_helps(self):
        result = self.run_host("demo", "--help")
        self.assertEqual(result.returncode, 0)
        self.assertIn("--plugin", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
