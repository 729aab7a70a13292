"""A private OpenSSH server on the loopback interface, for the tests of the recipes that
spread work over several machines.

    with SshServer(remote_dir, path_dir) as sshd:
        env["PARALLEL_SSH"] = sshd.ssh_command    # "ssh -F <config>"
        ... log in as sshd.HOST ...

The server runs as a child of the test (sshd -D, never daemonised) on 127.0.0.1 and a
free high port, with a host key and a client key generated for it and no password login;
nothing of the machine's own ssh set-up is read or changed (the client is given its own
configuration file, known hosts and key). The one login it allows runs every command in
remote_dir with path_dir first in PATH, as a machine with the program installed would;
the "remote machine" is this one, as the user running the test. Run as root, sshd needs
its privilege separation directory, which a machine with no sshd service may lack: it is
created then.
"""

import getpass
import os
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import time


class SshError(RuntimeError):
    pass


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _sshd_binary():
    found = shutil.which("sshd", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    if found is None:
        raise SshError("sshd is not installed (openssh-server)")
    return os.path.abspath(found)  # sshd refuses to start by a relative path


class SshServer:
    HOST = "loop"  # the login's name in the client's configuration

    def __init__(self, remote_dir, path_dir, startup_timeout=20.0):
        self.remote_dir = remote_dir
        self.path_dir = path_dir
        self.startup_timeout = startup_timeout
        self.root = None
        self.process = None

    def path(self, name):
        return os.path.join(self.root, name)

    @property
    def ssh_command(self):
        """The client command that reaches this server as HOST."""
        return "ssh -F " + shlex.quote(self.path("ssh_config"))

    def log(self):
        with open(self.path("sshd.log"), encoding="latin-1") as f:
            return f.read()

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="marrowtide-sshd-")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _keys(self):
        for name in ["host_key", "client_key"]:
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", name, "-f",
                            self.path(name)], check=True, stdin=subprocess.DEVNULL)
        with open(self.path("client_key.pub")) as f:
            client_key = f.read().strip()
        with open(self.path("host_key.pub")) as f:
            host_key = f.read().split()[:2]
        # Whatever the client asks to run, it runs in remote_dir with the program in PATH.
        forced = (f"cd {shlex.quote(self.remote_dir)} && "
                  f"PATH={shlex.quote(self.path_dir)}:$PATH && "
                  'exec "$SHELL" -c "$SSH_ORIGINAL_COMMAND"')
        with open(self.path("authorized_keys"), "w") as f:
            f.write('command="' + forced.replace("\\", "\\\\").replace('"', '\\"') + '" '
                    + client_key + "\n")
        return host_key

    def _start(self):
        host_key = self._keys()
        if os.geteuid() == 0:
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        # The free port found may be taken by someone else before sshd binds it.
        for attempt in range(3):
            try:
                return self._listen(host_key)
            except SshError:
                if attempt == 2 or "Address already in use" not in self.log():
                    raise

    def _listen(self, host_key):
        self.port = _free_port()
        with open(self.path("sshd_config"), "w") as f:
            f.write(f"Port {self.port}\nListenAddress 127.0.0.1\n"
                    f"HostKey {self.path('host_key')}\n"
                    f"AuthorizedKeysFile {self.path('authorized_keys')}\n"
                    f"PidFile {self.path('sshd.pid')}\n"
                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                    "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                    "UseDNS no\nPrintMotd no\nMaxStartups 100\nMaxSessions 100\n")
        with open(self.path("known_hosts"), "w") as f:
            f.write(f"[127.0.0.1]:{self.port} {host_key[0]} {host_key[1]}\n")
        with open(self.path("ssh_config"), "w") as f:
            f.write(f"Host {self.HOST}\n  HostName 127.0.0.1\n  Port {self.port}\n"
                    f"  User {getpass.getuser()}\n  IdentityFile {self.path('client_key')}\n"
                    f"  IdentitiesOnly yes\n  UserKnownHostsFile {self.path('known_hosts')}\n"
                    "  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
                    "  BatchMode yes\n  LogLevel ERROR\n")
        log = open(self.path("sshd.log"), "wb")
        with log:
            self.process = subprocess.Popen(
                [_sshd_binary(), "-D", "-e", "-f", self.path("sshd_config")],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        deadline = time.monotonic() + self.startup_timeout
        while True:
            if self.process.poll() is not None:
                raise SshError(f"sshd ended at start-up:\n{self.log()}")
            probe = subprocess.run(shlex.split(self.ssh_command) + [self.HOST, "true"],
                                   stdin=subprocess.DEVNULL, capture_output=True)
            if probe.returncode == 0:
                return
            if time.monotonic() > deadline:
                raise SshError(f"no login through sshd: {probe.stderr!r}\n{self.log()}")
            time.sleep(0.2)

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
            except ProcessLookupError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)
