"""The vestra Python package, built by the project's CMake.

The compiled module is the CMake target _vestra (python/CMakeLists.txt), so it
gets the project's compiler flags (-ffp-contract=off, the AVX kernel file)
rather than the interpreter's; setuptools only copies it into the package
beside the pure-Python files of python/vestra. Everything setuptools and CMake
write stays under build-pip/ of the source tree.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent
WORK = "build-pip"


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(\S+\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        cmake = os.environ.get("CMAKE", "cmake")
        build = ROOT / WORK / "cmake"
        subprocess.run([cmake, "-S", str(ROOT), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        f"-DPython3_EXECUTABLE={sys.executable}",
                        "-DVESTRA_BUILD_PYTHON=ON", "-DVESTRA_REQUIRE_ALL=ON",
                        "-DVESTRA_BUILD_TESTS=OFF", "-DVESTRA_BUILD_BENCH=OFF"], check=True)
        subprocess.run([cmake, "--build", str(build), "--target", "_vestra", "-j", str(os.cpu_count() or 2)],
                       check=True)
        built = sorted((build / "python" / "vestra").glob("_vestra*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one compiled module in {build / 'python' / 'vestra'}, found {built}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


os.makedirs(ROOT / WORK, exist_ok=True)
setup(
    name="vestra",
    version=project_version(),
    description="Verify solution files of the low-thrust asteroid-mining mission design problem in-process",
    long_description=(ROOT / "docs" / "python.md").read_text() if (ROOT / "docs" / "python.md").exists() else "",
    long_description_content_type="text/markdown",
    python_requires=">=3.10",
    install_requires=["numpy"],
    extras_require={"dask": ["distributed"], "plots": ["matplotlib"]},
    package_dir={"": "python"},
    packages=["vestra"],
    package_data={"vestra": ["py.typed", "_vestra.pyi"]},
    ext_modules=[CMakeExtension("vestra._vestra")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": f"{WORK}/setuptools"}, "egg_info": {"egg_base": WORK}},
    zip_safe=False,
)
