"""The build's own checks on what it is built against: CMake configured with a libmodplug
whose pkg-config file is libopenmpt's stand-in must stop and name the package to install;
the real libmodplug's version passes."""

import os
import shutil
import subprocess
import tempfile

from harness import check, check_equal, finish

# The build's configuration alone: no decoder runs.
ONE_ENGINE = True

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

PC_FILE = """prefix=/usr
libdir=${prefix}/lib
includedir=${prefix}/include

Name: libmodplug
Description: The ModPlug mod file playing library.
Version: %s
Libs: -lmodplug
Cflags: -I${includedir}
"""


def configure(version):
    """Configures a fresh build tree with only a libmodplug.pc of version in front of the
    system's pkg-config files; (status, everything CMake said)."""
    root = tempfile.mkdtemp(prefix="marrowtide-configure-")
    try:
        with open(os.path.join(root, "libmodplug.pc"), "w") as f:
            f.write(PC_FILE % version)
        env = dict(os.environ, PKG_CONFIG_PATH=root)
        done = subprocess.run(["cmake", "-S", SOURCE, "-B", os.path.join(root, "build"),
                               "-DMARROWTIDE_TESTS=OFF"], capture_output=True, env=env,
                              timeout=240)
        return done.returncode, done.stdout.decode() + done.stderr.decode()
    finally:
        shutil.rmtree(root, ignore_errors=True)


def test_libopenmpt_stand_in_is_refused():
    for version in ("0.8.9.0-openmpt1", "0.8.8.5-OpenMPT"):
        status, said = configure(version)
        check(status != 0, f"{version}: the configure fails", said)
        flat = " ".join(said.split())
        check(f"libmodplug {version} is libopenmpt's stand-in" in flat
              and "install the real libmodplug (Debian: libmodplug-dev)" in flat,
              f"{version}: the message names it and the package to install", said)
    status, said = configure("0.8.9.0")
    check_equal(status, 0, "the real libmodplug's version configures")
    # libopenmpt itself is a dependency of its own (the second engine): only the stand-in
    # is refused.
    check("stand-in" not in said, "and no word of the stand-in", said)


test_libopenmpt_stand_in_is_refused()
finish()
