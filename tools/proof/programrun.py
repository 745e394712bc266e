"""Starts the real program and an emulated printer in folders of their own, for the proof tools."""
import json
import os
import re
import resource
import secrets
import socket
import subprocess
import tempfile
import time

PRINTER_NAME = "Casa proba"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_emulator(build, family, work, arguments=()):
    binary = os.path.join(build, "bin", f"tallomer-{family}-emulator")
    log = open(os.path.join(work, f"{family}-emulator.log"), "w+")
    process = subprocess.Popen([binary, "--tcp", "0", *arguments], stdout=log, stderr=subprocess.STDOUT)
    deadline = time.time() + 30
    while time.time() < deadline:
        log.seek(0)
        match = re.search(r"^tcp=127\.0\.0\.1:(\d+)$", log.read(), re.MULTILINE)
        if match:
            return process, int(match.group(1)), log
        if process.poll() is not None:
            break
        time.sleep(0.1)
    process.kill()
    raise RuntimeError(f"the {family} emulator did not start")


# The program's printer types: Datecs 1, Partner 2, Tremol 3.
FAMILY_TYPE = {"datecs": 1, "partner": 2, "tremol": 3}


class Program:
    """The real program in server mode, API on loopback, one printer on an emulator over TCP."""

    def __init__(self, build, family="datecs", work=None, extra_printer=None, descriptors=None, emulator_args=(),
                 bind_address=None):
        self.build = build
        # The program's own descriptor limit (a desktop login usually gives 1024); None keeps ours.
        self.descriptors = descriptors
        # TALLOMER_HTTP_BIND_ADDRESS, for an API open to the network (0.0.0.0); None keeps loopback.
        self.bind_address = bind_address
        self.work = work or tempfile.mkdtemp(prefix="tallomer-proof-")
        self.home = os.path.join(self.work, "home")
        self.token = "proof-" + secrets.token_hex(16)
        self.lan_password = "lanpw-" + secrets.token_hex(6)
        self.port = free_port()
        self.family = family
        self.emulator, self.printer_port, self.emulator_log = start_emulator(build, family, self.work, emulator_args)
        os.makedirs(os.path.join(self.home, ".config", "Tallomer"), exist_ok=True)
        os.makedirs(os.path.join(self.home, "run"), mode=0o700, exist_ok=True)
        printer = {"index": 1, "uuid": "6f1c2d3e-0000-4000-8000-0000000000a1", "name": PRINTER_NAME,
                   "fiscalPrinterType": FAMILY_TYPE[family], "connectionType": 2, "ip": "127.0.0.1",
                   "port": self.printer_port, "fpOperator": 1, "fpPassword": "1",
                   "lanPassword": self.lan_password, "useImplicitPaymentMethod": True}
        if extra_printer:
            printer.update(extra_printer)
        printers = json.dumps([printer]).replace("\\", "\\\\").replace('"', '\\"')
        with open(os.path.join(self.home, ".config", "Tallomer", "Tallomer.config.ini"), "w") as f:
            f.write(f'[App]\nCommunicationType=server\nHttpPort={self.port}\nPrinters="{printers}"\n')
        self.log_path = os.path.join(self.work, "program.log")
        self.process = None
        self.start()

    def environment(self):
        env = dict(os.environ)
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
                    "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                    "XDG_RUNTIME_DIR": os.path.join(self.home, "run"), "QT_QPA_PLATFORM": "offscreen",
                    "QT_FORCE_STDERR_LOGGING": "1", "TALLOMER_INSTANCE_ID": f"tallomer-proof-{os.getpid()}-{self.port}",
                    "TALLOMER_HTTP_TOKEN": self.token,
                    # A small quarantine, so that a sanitizer build's memory figures mean something.
                    "ASAN_OPTIONS": "detect_leaks=0:verify_asan_link_order=0:quarantine_size_mb=16"})
        env.pop("QT_LOGGING_RULES", None)
        env.pop("TALLOMER_HTTP_BIND_ADDRESS", None)
        if self.bind_address:
            env["TALLOMER_HTTP_BIND_ADDRESS"] = self.bind_address
        return env

    def start(self):
        log = open(self.log_path, "ab")
        limit = self.descriptors

        def limit_descriptors():
            if limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (limit, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))

        self.process = subprocess.Popen([os.path.join(self.build, "bin", "Tallomer")], stdout=log,
                                        stderr=subprocess.STDOUT, env=self.environment(),
                                        preexec_fn=limit_descriptors)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"the program ended at start with {self.process.returncode}")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return
            except OSError:
                time.sleep(0.2)
        raise RuntimeError("the program's API did not open")

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        for process in (self.process, self.emulator):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
