"""Dask: a local cluster of worker processes verifies a list of solution files.

Each worker loads the catalogue once, whatever the number of solutions it
verifies; the documents that come back are those of an in-process
verification, in the order of the list, for paths (read on the workers) and
for Solution objects (whose bytes travel). The cluster runs on this machine
alone and every wait is bounded.
"""

from __future__ import annotations

import logging
import random

import pytest
from distributed import Client, LocalCluster

import vestra
import vestra.distributed
from conftest import mutate

WAIT = 120  # seconds


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      local_directory=str(tmp_path_factory.mktemp("dask")), silence_logs=logging.ERROR) as cluster:
        with Client(cluster, timeout=WAIT) as c:
            c.wait_for_workers(2, timeout=WAIT)
            yield c


def files(samples, tmp_path, count):
    rng = random.Random(7)
    paths = [str(samples["mining"].solution)]
    for n in range(count - 1):
        p = tmp_path / f"edit-{n}.txt"
        p.write_text(mutate(samples["mining"].lines, rng))
        paths.append(str(p))
    return paths


def results(outcomes):
    assert all(o.ok for o in outcomes), [o.error for o in outcomes]
    return [o.result for o in outcomes]


def test_workers_load_the_catalogue_once_and_give_the_in_process_documents(client, samples, catalogues, tmp_path):
    paths = files(samples, tmp_path, 12)
    catalogue = str(samples["mining"].catalogue)
    documents = results(vestra.distributed.verify_files(client, paths, catalogue, timeout=WAIT))
    again = results(vestra.distributed.verify_files(client, [vestra.Solution.load(p) for p in reversed(paths)],
                                                    catalogue, mode="first", timeout=WAIT))

    assert documents == [vestra.verify(p, catalogues["mining"]).to_dict() for p in paths]
    assert again == [vestra.verify(p, catalogues["mining"], "first").to_dict() for p in reversed(paths)]
    name = vestra.distributed.plugin_name(catalogue)
    loads = client.run(lambda dask_worker: dask_worker.plugins[name].loads)
    assert sorted(loads.values()) == [1, 1]


def test_a_result_function_runs_on_the_workers(client, samples, tmp_path):
    catalogue = str(samples["mining"].catalogue)
    verdicts = results(vestra.distributed.verify_files(client, files(samples, tmp_path, 3), catalogue,
                                                       result=lambda r: (r.valid, r.verdict.code), timeout=WAIT))
    assert verdicts[0] == (True, None) and len(verdicts) == 3


def test_each_solution_gets_its_own_result_or_error(client, samples, tmp_path):
    catalogue = str(samples["mining"].catalogue)
    good = str(samples["mining"].solution)
    missing = str(tmp_path / "missing.txt")
    text = vestra.Solution.from_text(samples["mining"].text, name="from text")
    outcomes = vestra.distributed.verify_files(client, [good, missing, text, missing], catalogue,
                                               result=lambda r: r.valid, timeout=WAIT)

    assert [o.solution for o in outcomes] == [good, missing, "from text", missing]
    assert [o.ok for o in outcomes] == [True, False, True, False]
    assert [o.result for o in outcomes] == [True, None, True, None]
    for o in outcomes[1::2]:
        assert isinstance(o.error, FileNotFoundError) and "missing.txt" in str(o.error)


def test_a_catalogue_that_is_not_one_raises_whole(client, tmp_path):
    broken = tmp_path / "catalogue.txt"
    broken.write_text("ID H a(AU) e i(deg) LAN(deg) argperi(deg) M(deg)\n1 2 3\n")
    with pytest.raises(vestra.CatalogueError, match="record 1") as e:
        vestra.distributed.verify_files(client, [str(tmp_path / "Result.txt")], str(broken), timeout=WAIT)
    assert (e.value.path, e.value.record) == (str(broken), 1)


def test_progress_is_told_here_as_the_tasks_finish(client, samples, tmp_path):
    catalogue = str(samples["mining"].catalogue)
    paths = files(samples, tmp_path, 5) + [str(tmp_path / "missing.txt")]
    calls = []
    outcomes = vestra.distributed.verify_files(client, paths, catalogue, result=lambda r: r.valid, timeout=WAIT,
                                               progress=lambda done, total: calls.append((done, total)))
    assert [o.ok for o in outcomes] == [True] * 5 + [False], "the missing file is its own outcome's error"
    assert calls and calls[-1] == (6, 6)
    assert [d for d, _ in calls] == sorted(set(d for d, _ in calls)), "done only grows"
    assert all(t == 6 for _, t in calls)
