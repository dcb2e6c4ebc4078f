"""The package as installed: cmake --install puts a working package in the site directory,
and the type stubs of the compiled module name what it holds."""

from __future__ import annotations

import ast
import os
import pathlib
import subprocess
import sys

import vestra
from vestra import _vestra
from conftest import BINARY_DIR, SOURCE_DIR


def test_cmake_install_puts_a_package_that_verifies_into_the_site_directory(samples, tmp_path):
    cmake = os.environ.get("VESTRA_CMAKE", "cmake")
    subprocess.run([cmake, "--install", str(BINARY_DIR), "--prefix", str(tmp_path), "--component", "python"],
                   check=True, capture_output=True, timeout=120)
    installed = [p.parent for p in tmp_path.rglob("vestra/__init__.py")]
    assert len(installed) == 1
    site = installed[0].parent
    assert site.relative_to(tmp_path).parts[0] == "lib" and site.name in ("dist-packages", "site-packages")
    assert {p.name for p in installed[0].iterdir()} >= {"__init__.py", "distributed.py", "_vestra.pyi", "py.typed"}
    script = ("import sys, vestra; "
              "r = vestra.verify(sys.argv[1], sys.argv[2]); "
              "print(vestra.__file__); print(r.valid)")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    run = subprocess.run([sys.executable, "-c", script, str(samples["mining"].solution), str(samples["mining"].catalogue)],
                         cwd=tmp_path, env=env, capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split("\n")[:2] == [str(installed[0] / "__init__.py"), "True"]


def stub_names(tree: ast.AST):
    out = {}
    for node in tree.body:  # type: ignore[attr-defined]
        if isinstance(node, ast.ClassDef):
            out[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
        elif isinstance(node, ast.FunctionDef):
            out[node.name] = None
        elif isinstance(node, ast.AnnAssign):
            out[node.target.id] = None  # type: ignore[union-attr]
    return out


def test_the_stubs_name_what_the_compiled_module_holds():
    stubs = stub_names(ast.parse((SOURCE_DIR / "python" / "vestra" / "_vestra.pyi").read_text()))
    module = {n for n in dir(_vestra) if not n.startswith("__") or n == "__version__"}
    assert set(stubs) == module
    for name, members in stubs.items():
        if members is not None:
            assert members == {m for m in dir(getattr(_vestra, name)) if not m.startswith("_")}


def test_every_public_name_is_documented():
    for name in vestra.__all__:
        obj = getattr(vestra, name)
        if callable(obj):
            assert obj.__doc__ and len(obj.__doc__) > 20, name
    assert vestra.__version__ and vestra.SCHEMA_VERSION.startswith("1.")
