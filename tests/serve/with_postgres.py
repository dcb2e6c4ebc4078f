"""Runs a command with VESTRA_TEST_PG_URL naming a throw-away PostgreSQL
server's maintenance database (the tests' own server, stopped at the end)."""

import os
import subprocess
import sys

from serve_support import postgres

if __name__ == "__main__":
    server = postgres()
    env = dict(os.environ, VESTRA_TEST_PG_URL=f"postgresql://postgres@127.0.0.1:{server.port}/postgres")
    sys.exit(subprocess.run(sys.argv[1:], env=env).returncode)
