"""The pages in headless Chromium (Selenium with chromedriver): a team signs in
with its token, uploads a file through the form, sees it queued and then done,
sees the leaderboard rank it and opens its report page; texts with markup from
a team's name or a submission show as text and run nothing."""

from __future__ import annotations

import os
import pathlib
import tempfile

import pytest
from selenium import webdriver
from selenium.webdriver.chrome.service import Service as DriverService
from selenium.webdriver.common.by import By
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.support.ui import WebDriverWait

from serve_support import Service, make_sample

HOSTILE_TEAM = "<b>bold</b> & <script>window.pwned='team'</script>"
HOSTILE_TEXT = (b"<script>window.pwned='file'</script>\n<img src=x onerror=\"window.pwned='img'\">\n"
                b"1 0 60000.0 \"><script>window.pwned='attr'</script>\n")


@pytest.fixture(scope="module")
def sample(tmp_path_factory) -> pathlib.Path:
    return make_sample(tmp_path_factory.mktemp("mining"), ["--scenario", "mining", "--seed", "3"])


@pytest.fixture(scope="module")
def browser():
    profile = tempfile.mkdtemp(prefix="vestra-serve-chromium-")
    options = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}",
              "--window-size=1200,900"):
        options.add_argument(a)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    os.environ.setdefault("HOME", profile)
    driver = webdriver.Chrome(service=DriverService("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(30)
    yield driver
    driver.quit()


def wait_for(driver, predicate, timeout=30):
    WebDriverWait(driver, timeout, poll_frequency=0.1).until(lambda d: predicate(d))


def status_of(driver, sid):
    # The team page refreshes itself: a cell found just before a refresh is
    # gone when read, and is looked for again.
    try:
        rows = driver.find_elements(By.CSS_SELECTOR, f"#submission-{sid} td.status")
        return rows[0].text if rows else None
    except StaleElementReferenceException:
        return None


def newest_submission(driver) -> int:
    found = []

    def read(d):
        try:
            found[:] = [int(d.find_element(By.CSS_SELECTOR, "#submissions tbody tr td a").text)]
            return True
        except StaleElementReferenceException:
            return False

    wait_for(driver, read)
    return found[0]


def console_errors(driver):
    return [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def test_a_team_uploads_through_the_form_and_sees_its_verdict_and_rank(sample, tmp_path, browser):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", [HOSTILE_TEAM]) as s:
        s.start("--workers", "1", "--quota", "none")
        base = f"http://127.0.0.1:{s.port}"
        browser.get(base + "/login")
        browser.find_element(By.ID, "token").send_keys(s.tokens[HOSTILE_TEAM])
        browser.find_element(By.ID, "sign-in").click()
        wait_for(browser, lambda d: d.current_url == base + "/team")

        # The worker held still (once it is there: it starts beside the
        # server), the upload waits in the queue.
        with s.held_workers():
            browser.find_element(By.ID, "file").send_keys(str(sample / "Result.txt"))
            browser.find_element(By.ID, "upload").click()
            wait_for(browser, lambda d: d.current_url == base + "/team" and d.find_elements(By.CSS_SELECTOR, "td.status"))
            sid = newest_submission(browser)
            assert status_of(browser, sid) == "queued"
        # The page refreshes itself until the verdict is in.
        wait_for(browser, lambda d: status_of(d, sid) == "done")
        assert browser.find_element(By.CSS_SELECTOR, f"#submission-{sid} td.valid").text == "valid"

        browser.get(base + "/")
        cells = browser.find_elements(By.CSS_SELECTOR, "#leaderboard tbody tr td")
        assert [c.text for c in cells[:2]] == ["1", HOSTILE_TEAM]
        assert browser.execute_script("return window.pwned") is None

        browser.get(base + "/team")
        browser.find_element(By.LINK_TEXT, str(sid)).click()
        wait_for(browser, lambda d: d.current_url == f"{base}/submissions/{sid}")
        assert "Check successfully!" in browser.find_element(By.TAG_NAME, "body").text
        assert console_errors(browser) == []


def test_a_submission_with_markup_shows_as_text_and_runs_nothing(sample, tmp_path, browser):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["plain"]) as s:
        s.start("--workers", "1", "--quota", "none")
        base = f"http://127.0.0.1:{s.port}"
        sid = s.client("plain").upload(HOSTILE_TEXT).json()["id"]
        assert s.client("plain").wait_done(sid)["valid"] is False
        browser.get(base + "/login")
        browser.find_element(By.ID, "token").send_keys(s.tokens["plain"])
        browser.find_element(By.ID, "sign-in").click()
        wait_for(browser, lambda d: status_of(d, sid) == "done")
        for page in ("/team", f"/submissions/{sid}"):
            browser.get(base + page)
            assert browser.execute_script("return window.pwned") is None, page
            assert browser.find_elements(By.CSS_SELECTOR, "img[src='x']") == [], page
        assert "ErrorA" in browser.find_element(By.TAG_NAME, "body").text
        # An invalid solution scores nothing, whatever the verifier had counted.
        browser.get(base + "/team")
        assert browser.find_element(By.CSS_SELECTOR, f"#submission-{sid} td.mass").text == "none"
        # A page of another team's submission is not shown.
        other = s.add_team("other")
        other_sid = s.client().upload(b"x\n", token=other).json()["id"]
        browser.get(f"{base}/submissions/{other_sid}")
        assert "not_found" in browser.page_source
