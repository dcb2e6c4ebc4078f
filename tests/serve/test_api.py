"""The HTTP API through a real client against a real server on 127.0.0.1: an
upload verified and ranked, who may read what, the duplicates, the quota, the
limits and the refused tokens."""

from __future__ import annotations

import pathlib
import time

import pytest

from serve_support import Client, Service, make_sample, sha256


@pytest.fixture(scope="module")
def sample(tmp_path_factory) -> pathlib.Path:
    return make_sample(tmp_path_factory.mktemp("mining"), ["--scenario", "mining", "--seed", "3"])


@pytest.fixture(scope="module")
def service(sample, tmp_path_factory):
    s = Service(tmp_path_factory.mktemp("serve"), sample / "VESTRA_Asteroids_Data.txt", ["alpha", "beta", "gamma"])
    s.start("--workers", "2", "--quota", "none", "--max-body", "200000")
    yield s
    assert s.stop() == 0


@pytest.fixture(scope="module")
def solution(sample) -> bytes:
    return (sample / "Result.txt").read_bytes()


def test_an_upload_is_stored_verified_and_ranked(service, solution):
    alpha = service.client("alpha")
    r = alpha.upload(solution)
    assert r.status == 202, r.body
    accepted = r.json()
    assert accepted["status"] == "queued"
    assert accepted["sha256"] == sha256(solution) and accepted["bytes"] == len(solution)

    doc = alpha.wait_done(accepted["id"])
    assert doc["team"] == "alpha" and doc["valid"] is True and doc["attempts"] == 1
    assert doc["verdict"]["message"].startswith("Check successfully!")
    assert doc["score"]["mass_kg"] > 0 and doc["score"]["ships"] >= 1
    assert doc["report"]["mode"] == "all" and doc["report"]["valid"] is True
    provenance = doc["verdict"]
    assert provenance["solution_sha256"] == sha256(solution)
    assert provenance["kernel"] in ("avx", "portable") and provenance["vestra_version"]
    assert alpha.get(f"/api/v1/submissions/{accepted['id']}/file").body == solution

    board = Client(service.port).get("/api/v1/leaderboard").json()["leaderboard"]
    assert [(row["rank"], row["team"], row["submission"]) for row in board][0] == (1, "alpha", accepted["id"])


def test_a_team_sees_only_its_own_submissions(service, solution):
    alpha, beta = service.client("alpha"), service.client("beta")
    mine = beta.upload(solution + b"\n").json()["id"]
    beta.wait_done(mine)
    assert alpha.get(f"/api/v1/submissions/{mine}").status == 404
    assert alpha.get(f"/api/v1/submissions/{mine}/file").status == 404
    assert alpha.get("/api/v1/submissions?team=beta").status == 404
    history = alpha.get("/api/v1/submissions").json()["submissions"]
    assert history and all(s["team"] == "alpha" for s in history)
    assert service.admin_client().get(f"/api/v1/submissions/{mine}").json()["team"] == "beta"
    assert mine in [s["id"] for s in service.admin_client().get("/api/v1/submissions?team=beta").json()["submissions"]]


def test_a_duplicate_returns_the_earlier_submission(service, solution):
    gamma = service.client("gamma")
    first = gamma.upload(solution + b"\n\n")
    again = gamma.upload(solution + b"\n\n", content_type="application/octet-stream")
    assert first.status == 202 and again.status == 200
    assert again.json()["id"] == first.json()["id"] and again.json()["duplicate"] is True
    # Another team's identical file is its own submission.
    other = service.client("alpha").upload(solution + b"\n\n")
    assert other.status == 202 and other.json()["id"] != first.json()["id"]


@pytest.mark.parametrize("case, request_args, status, code", [
    ("no token", dict(token=""), 401, "unauthorized"),
    ("unknown token", dict(token="vst_" + "0" * 64), 401, "unauthorized"),
    ("not a bearer", dict(headers={"Authorization": "Basic YWJjOmRlZg==", "Content-Type": "text/plain"}), 401,
     "unauthorized"),
    ("admin uploads", dict(admin=True), 403, "forbidden"),
    ("other type", dict(headers={"Content-Type": "application/json"}), 415, "unsupported_media_type"),
    ("too large", dict(body=b"x" * 200001), 413, "payload_too_large"),
])
def test_a_refused_upload_stores_nothing(service, solution, case, request_args, status, code):
    before = service.stored_files()
    args = dict(request_args)
    token = service.admin if args.pop("admin", False) else args.pop("token", service.tokens["alpha"])
    headers = args.pop("headers", {"Content-Type": "text/plain"})
    body = args.pop("body", solution + b"\n" * 7)
    r = Client(service.port).request("POST", "/api/v1/submissions", body=body, headers=headers, token=token)
    assert r.status == status, r.body
    assert r.json()["error"] == code and r.json()["message"]
    assert service.stored_files() == before


@pytest.mark.parametrize("case, body", [
    ("no file field", b"--b\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nx\r\n--b--\r\n"),
    ("cut short", b"--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\nxyz"),
    ("no boundary line", b"this is not a form"),
])
def test_a_malformed_form_is_refused(service, case, body):
    before = service.stored_files()
    r = service.client("alpha").request("POST", "/api/v1/submissions", body=body,
                                        headers={"Content-Type": "multipart/form-data; boundary=b"})
    assert r.status == 400, r.body
    assert r.json()["error"] == "bad_request"
    assert service.stored_files() == before


def test_a_form_upload_is_stored_under_its_id_alone(service, solution):
    text = solution + b"\n" * 3
    r = service.client("alpha").upload_form(text, filename="../../etc/passwd")
    assert r.status == 202, r.body
    sid = r.json()["id"]
    assert str(sid) in service.stored_files()
    assert not any("passwd" in p.name for p in service.data.rglob("*"))
    assert service.client("alpha").get(f"/api/v1/submissions/{sid}/file").body == text


def test_a_disabled_team_is_refused(service, solution):
    token = service.add_team("delta")
    assert Client(service.port, token).upload(solution + b"\n" * 5).status == 202
    service.cli("team", "disable", "delta", *service.where)
    r = Client(service.port, token).upload(solution + b"\n" * 6)
    assert r.status == 403 and r.json()["error"] == "team_disabled"
    assert Client(service.port, token).get("/api/v1/submissions").status == 403
    listed = service.cli("team", "list", *service.where).stdout
    assert "delta\tdisabled" in listed and "alpha\tenabled" in listed


def test_health_and_metrics(service):
    assert Client(service.port).get("/healthz").json() == {"status": "ok"}
    text = Client(service.port).get("/metrics").body.decode()
    for line in ('vestra_serve_submissions{status="done"}', "vestra_serve_queue_length ",
                 'vestra_serve_verification_seconds_bucket{le="+Inf"}', "vestra_serve_verification_seconds_count "):
        assert line in text
    assert Client(service.port).get("/api/v1/nothing").json()["error"] == "not_found"


def test_the_quota_refuses_past_its_count_until_the_window_moves(sample, solution, tmp_path):
    # A window of 2.16 s: two uploads, the third refused, then accepted once the first leaves the window.
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["alpha"]) as s:
        s.start("--workers", "1", "--quota", "2/0.0006")
        alpha = s.client("alpha")
        assert alpha.upload(solution).status == 202
        assert alpha.upload(solution + b"\n").status == 202
        refused = alpha.upload(solution + b"\n\n")
        assert refused.status == 429 and refused.json()["error"] == "quota_exceeded"
        retry = int(refused.headers["retry-after"])
        assert 1 <= retry <= 3
        assert alpha.upload(solution).status == 200  # a duplicate is not counted against the quota
        time.sleep(retry + 0.1)
        assert alpha.upload(solution + b"\n\n").status == 202


def test_the_leaderboard_ranks_by_mass_then_ships_then_time_and_freezes(sample, solution, tmp_path):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["early", "late", "broken"]) as s:
        s.start("--workers", "1", "--freeze", "2999-01-01T00:00Z")
        ids = {}
        for team, text in [("early", solution), ("late", solution + b" "), ("broken", b"not a solution\n")]:
            ids[team] = s.client(team).upload(text).json()["id"]
            s.client(team).wait_done(ids[team])
        board = s.admin_client().get("/api/v1/leaderboard").json()
        # The same score: the earlier submission ranks first; an invalid one is not ranked.
        assert [(r["rank"], r["team"]) for r in board["leaderboard"]] == [(1, "early"), (2, "late")]
    # A freeze in the past: the public board keeps what was received before it, the admin's everything.
    with Service(tmp_path / "frozen", sample / "VESTRA_Asteroids_Data.txt", ["alpha"]) as s:
        s.start("--workers", "1", "--freeze", "2000-01-01T00:00Z")
        sid = s.client("alpha").upload(solution).json()["id"]
        s.client("alpha").wait_done(sid)
        public = Client(s.port).get("/api/v1/leaderboard").json()
        assert public["leaderboard"] == [] and public["frozen_view"] is True
        assert [r["submission"] for r in s.admin_client().get("/api/v1/leaderboard").json()["leaderboard"]] == [sid]


def test_slow_clients_are_dropped_and_hold_no_one_else(sample, tmp_path):
    import socket
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["alpha"]) as s:
        s.start("--workers", "1", "--request-timeout", "1", "--http-threads", "2")
        slow = []
        for _ in range(2):  # as many as the server's threads, each sending half a request
            c = socket.create_connection(("127.0.0.1", s.port))
            c.sendall(b"POST /api/v1/submissions HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nabc")
            slow.append(c)
        t0 = time.monotonic()
        assert Client(s.port).get("/healthz", timeout=10).status == 200
        assert time.monotonic() - t0 < 5
        for c in slow:  # answered (or not) and closed by the server
            c.settimeout(5)
            while c.recv(4096):
                pass
            c.close()
        assert s.stored_files() == []


def test_a_quota_of_valid_submissions_does_not_count_the_invalid(sample, solution, tmp_path):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["alpha"]) as s:
        s.start("--workers", "1", "--quota", "1/1", "--quota-counts", "valid")
        alpha = s.client("alpha")
        for k in range(3):  # found invalid: not counted once its verdict is in
            alpha.wait_done(alpha.upload(b"broken %d\n" % k).json()["id"])
        assert alpha.upload(solution).status == 202
        assert alpha.upload(solution + b" ").status == 429
