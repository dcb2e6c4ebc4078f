"""Verifying many solutions on a Dask cluster, each worker loading the catalogue once.

::

    from dask.distributed import Client
    import vestra.distributed

    with Client("tcp://scheduler:8786") as client:          # or Client(LocalCluster(...))
        outcomes = vestra.distributed.verify_files(client, paths, "/shared/VESTRA_Asteroids_Data.txt")
        for o in outcomes:
            print(o.solution, o.result["valid"] if o.ok else o.error)

The catalogue is loaded on every worker once, when the worker starts or joins
(a worker plugin holds it); the solutions are verified where they land and
each task returns ``report.to_dict()`` (or what ``result`` makes of the
report). Each solution comes back as an :class:`Outcome`: its result, or the
exception its own task raised (a file that cannot be read), so that one bad
item costs no other its result. The catalogue's path, and the solutions'
paths, must name the files on the workers' machines: give
:class:`vestra.Solution` objects instead of paths to send the solutions' bytes
along with the tasks.

Needs Debian's python3-distributed (imported by this module only).
"""

from __future__ import annotations

import os
import time
from typing import Any, Callable, List, Optional, Sequence, Union

from distributed import WorkerPlugin, get_worker, wait

import vestra

__all__ = ["CatalogueOnWorkers", "Outcome", "plugin_name", "verify_files"]


#: What came back for one solution: the same class as :class:`vestra.Outcome`.
Outcome = vestra.Outcome


class CatalogueOnWorkers(WorkerPlugin):
    """A worker plugin that loads the catalogue once on each worker and keeps it there.

    ``loads`` counts the loads of the worker's copy (1 after its setup).
    """

    def __init__(self, path: str) -> None:
        self.path = path
        self.catalogue: Optional[vestra.Catalogue] = None
        self.loads = 0

    def setup(self, worker: Any) -> None:
        self.catalogue = vestra.Catalogue.load(self.path)
        self.loads += 1

    def __getstate__(self) -> dict:
        # The plugin travels before its setup; a catalogue is never pickled.
        return {"path": self.path, "catalogue": None, "loads": 0}


def plugin_name(catalogue: str) -> str:
    """The name of the plugin that holds this catalogue on the workers."""
    return "vestra-catalogue:" + catalogue


def _verify_on_worker(solution: Union[str, vestra.Solution], plugin: str, mode: str,
                      result: Callable[[vestra.Report], Any]) -> Any:
    holder = get_worker().plugins[plugin]
    return result(vestra.verify(solution, holder.catalogue, mode))


def _document(report: vestra.Report) -> dict:
    return report.to_dict()


def verify_files(client: Any, solutions: Sequence[Union[str, "os.PathLike[str]", vestra.Solution]],
                 catalogue: Union[str, "os.PathLike[str]"], mode: str = "all",
                 result: Optional[Callable[[vestra.Report], Any]] = None,
                 timeout: Optional[float] = None, progress: vestra.Progress = None) -> List[Outcome]:
    """Verifies the solutions on the client's workers; returns one :class:`Outcome` per solution, in order.

    ``solutions`` are paths (read on the workers) or :class:`vestra.Solution`
    objects (their bytes travel with the tasks); ``catalogue`` the catalogue's
    path on the workers (a relative path is made absolute here). ``result``
    turns each report into what comes back (a picklable function; by default
    ``Report.to_dict``). A solution whose task raises (a file that cannot be
    read, a ``result`` function that fails, a worker lost) gets that exception
    as its outcome's ``error``; the others get their results. Raised here:
    what makes every task fail (a catalogue that cannot be loaded on a
    worker), a wrong argument, and ``TimeoutError`` when ``timeout`` seconds
    pass before every task is done. ``progress`` is called as
    ``progress(done, total)`` here each time tasks are done (``True``: a tqdm
    bar, or a line on standard error without tqdm), as for
    :func:`vestra.verify_files`.
    """
    vestra._check_mode(mode)
    vestra._check_progress(progress)
    path = os.path.abspath(os.fsdecode(os.fspath(catalogue)))
    items = [s if isinstance(s, vestra.Solution) else os.fsdecode(os.fspath(s)) for s in solutions]
    name = plugin_name(path)
    client.register_worker_plugin(CatalogueOnWorkers(path), name=name)
    step, end = vestra._progress_of(progress, len(items))
    futures = client.map(_verify_on_worker, items, plugin=name, mode=mode, result=result or _document, pure=False)
    try:
        if progress is None or progress is False:
            wait(futures, timeout=timeout)
        else:
            # Told as they finish, within the one timeout.
            deadline = None if timeout is None else time.monotonic() + timeout
            pending = list(futures)
            while pending:
                left = None if deadline is None else max(0.0, deadline - time.monotonic())
                pending = list(wait(pending, timeout=left, return_when="FIRST_COMPLETED").not_done)
                step(len(futures) - len(pending))
    finally:
        end()
    finished = [f for f in futures if f.status == "finished"]
    values = dict(zip((f.key for f in finished), client.gather(finished)))
    outcomes = []
    for item, future in zip(items, futures):
        solution = item.name if isinstance(item, vestra.Solution) else item
        if future.key in values:
            outcomes.append(Outcome(solution, result=values[future.key]))
            continue
        try:
            error = future.exception()
        except BaseException as e:  # cancelled: the reason it has none
            error = e
        outcomes.append(Outcome(solution, error=error))
    return outcomes
