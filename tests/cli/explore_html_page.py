#!/usr/bin/python3
"""vestra-report's HTML page used as a person uses it, in headless Chromium
driven by Selenium (Debian's python3-selenium and chromium-driver).

Writes the pages of the mining sample, the large sample and a failing copy of
the mining sample (a rendezvous written 5000 km off where its flight ends, too
heavy at launch, a thrust over the limit), then on each page:

- the console stays silent through every step below;
- zoom: the + button halves the view box, the wheel over the plot zooms about
  the pointer, reset gives the view box back;
- drag: the Sun follows the pointer, and a drag is not taken for a choice;
- the x-z and y-z planes: the axis names say so and the paths change;
- the slider: the markers of the ships and of the Earth move with the epoch,
  and so does the line on the timeline; play moves the epoch on by itself;
- a ship chosen from the keys opens its panel, whose charts get their mass,
  thrust and Sun distance lines;
- on the failing page, a row of the gaps table zooms to where that flight
  ended against the state written: the gap is drawn, with its size in km.

Screenshots of the plot (whole, at an event's zoom, and the failing one at its
encounter's zoom) and of an open panel stay in --artefacts.
"""

import argparse
import os
import pathlib
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_html_page as pages  # noqa: E402  (the samples and the runs)

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402


def browser(driver_path, chromium, profile):
    o = webdriver.ChromeOptions()
    for a in ("--headless=new", "--disable-gpu", "--user-data-dir=" + profile, "--window-size=1400,1500",
              "--hide-scrollbars", "--force-device-scale-factor=1"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")  # Chromium does not start as root with its sandbox
    if chromium:
        o.binary_location = chromium
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver_path), options=o)


def view_box(d):
    return [float(x) for x in d.execute_script("return document.querySelector('svg.view').getAttribute('viewBox')").split()]


def centre(d, css):
    return d.execute_script("""
      var e = document.querySelector(arguments[0]); if (!e) return null;
      var b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];""", css)


def centres(d, css):
    return d.execute_script("""
      return Array.prototype.map.call(document.querySelectorAll(arguments[0]), function (e) {
        var b = e.getBoundingClientRect(); return [e.getAttribute('data-ship') || e.textContent, b.left + b.width / 2,
                                                    b.top + b.height / 2]; });""", css)


def set_epoch(d, t):
    d.execute_script("""var s = document.getElementById('epoch'); s.value = String(arguments[0]);
                        s.dispatchEvent(new Event('input'));""", t)


def wheel(d, fx, fy, delta):
    d.execute_script("""
      var b = document.querySelector('svg.view').getBoundingClientRect();
      document.querySelector('svg.plot').dispatchEvent(new WheelEvent('wheel', {deltaY: arguments[2], bubbles: true,
        cancelable: true, clientX: b.left + arguments[0] * b.width, clientY: b.top + arguments[1] * b.height}));""",
                     fx, fy, delta)


def explore(p, d, name, page, artefacts, doc):
    d.get(pathlib.Path(page).resolve().as_uri())
    p.check(d.execute_script("return document.documentElement.getAttribute('data-script')") == "ran",
            "%s: the script did not run" % name)
    d.execute_script("document.getElementById('trajectories').scrollIntoView()")
    home = view_box(d)
    ships = sorted(str(s["id"]) for s in doc["ships"])
    drawn = sorted(set(x[0] for x in centres(d, "svg.view path.live-path")))
    p.check(drawn == ships, "%s: the live plot draws ships %s, not %s" % (name, drawn, ships))

    # Zoom: the buttons, the wheel about the pointer, reset.
    d.find_element(By.ID, "zoom-in").click()
    box = view_box(d)
    p.check(abs(box[2] - home[2] / 2) < 1e-6 * home[2], "%s: + made the view box %s from %s" % (name, box, home))
    d.find_element(By.ID, "zoom-reset").click()
    p.check(view_box(d) == home, "%s: reset gave %s, not %s" % (name, view_box(d), home))
    sun = centre(d, "svg.view .sun")
    wheel(d, 0.5, 0.5, -400)
    box = view_box(d)
    p.check(box[2] < home[2] / 2, "%s: the wheel did not zoom in: %s" % (name, box))
    moved = centre(d, "svg.view .sun")
    p.check(max(abs(moved[0] - sun[0]), abs(moved[1] - sun[1])) < 1.5,
            "%s: zooming about the Sun moved it from %s to %s" % (name, sun, moved))
    d.find_element(By.ID, "zoom-reset").click()

    # Drag: the Sun follows the pointer, and no ship is chosen by it.
    sun = centre(d, "svg.view .sun")
    plot = d.find_element(By.CSS_SELECTOR, "svg.plot")
    ActionChains(d).move_to_element_with_offset(plot, 40, 40).click_and_hold().move_by_offset(60, 0) \
        .move_by_offset(60, 30).release().perform()
    moved = centre(d, "svg.view .sun")
    p.check(abs(moved[0] - sun[0] - 120) < 3 and abs(moved[1] - sun[1] - 30) < 3,
            "%s: a drag of (120, 30) moved the Sun from %s to %s" % (name, sun, moved))
    p.check(view_box(d)[2] == home[2], "%s: a drag changed the scale" % name)
    d.find_element(By.ID, "zoom-reset").click()

    # The other planes.
    before = d.execute_script("return document.querySelector('svg.view path.live-path').getAttribute('d')")
    for plane, u, v in (("xz", "x [AU]", "z [AU], out of the ecliptic"), ("yz", "y [AU]", "z [AU], out of the ecliptic")):
        Select(d.find_element(By.ID, "projection")).select_by_value(plane)
        names = d.execute_script("return [document.querySelector('.axis-u').textContent,"
                                 "document.querySelector('.axis-v').textContent]")
        p.check(names == [u, v], "%s: the %s plane names its axes %s" % (name, plane, names))
        after = d.execute_script("return document.querySelector('svg.view path.live-path').getAttribute('d')")
        p.check(after != before, "%s: the %s plane draws the same path" % (name, plane))
        before = after
    Select(d.find_element(By.ID, "projection")).select_by_value("xy")

    # The slider: every ship in flight and the planets at the epoch.
    t0, t1 = doc_span(d)
    set_epoch(d, t0 + 0.3 * (t1 - t0))
    first = {s: (x, y) for s, x, y in centres(d, "svg.view .ship-at")}
    earth_first = [c for c in centres(d, "svg.view .planet-at") if c[0] == "Earth"]
    line_first = centre(d, "svg.timeline path.now")
    set_epoch(d, t0 + 0.6 * (t1 - t0))
    second = {s: (x, y) for s, x, y in centres(d, "svg.view .ship-at")}
    earth_second = [c for c in centres(d, "svg.view .planet-at") if c[0] == "Earth"]
    line_second = centre(d, "svg.timeline path.now")
    p.check(first and second, "%s: no ship marked at the epoch" % name)
    moving = [s for s in first if s in second and first[s] != second[s]]
    p.check(len(moving) == len([s for s in first if s in second]) and moving,
            "%s: ships %s did not move with the epoch" % (name, [s for s in first if s not in moving]))
    p.check(earth_first and earth_second and earth_first[0][1:] != earth_second[0][1:],
            "%s: the Earth did not move with the epoch" % name)
    p.check(line_second[0] > line_first[0] + 50, "%s: the timeline's line went from %s to %s" %
            (name, line_first, line_second))
    # Zoomed to an event that ends a flight (from its row of the gaps), at its epoch, the
    # ship is where the event is marked, to a few km: the states decoded from the data
    # agree with the events written in full.
    ship, line, epoch = d.execute_script("""
      var s = JSON.parse(document.getElementById('page-data').textContent).ships[0];
      var g = s.gaps[Math.floor(s.gaps.length / 2)]; return [String(s.id), g[0], g[1]];""")
    d.execute_script("document.querySelector(\"tr[data-zoom-ship='%s'][data-zoom-line='%s']\").click()" % (ship, line))
    d.execute_script("document.getElementById('trajectories').scrollIntoView()")
    p.check(view_box(d)[2] < 100, "%s: the row of line %s did not zoom in: %s" % (name, line, view_box(d)))
    at = [c for c in centres(d, "svg.view .ship-at") if c[0] == ship]
    mark = d.execute_script("""
      var want = 'Ship ' + arguments[0] + ', line ' + arguments[1] + ',';
      var t = Array.prototype.filter.call(document.querySelectorAll('svg.view .live-events title'), function (e) {
        return e.textContent.indexOf(want) === 0; })[0];
      if (!t) return null; var b = t.parentNode.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];""",
                            ship, line)
    # The states are held to 20 km, about 2 px of this view.
    p.check(at and mark and abs(at[0][1] - mark[0]) < 3 and abs(at[0][2] - mark[1]) < 3,
            "%s: at MJD %s ship %s is drawn at %s, its event of line %s at %s" % (name, epoch, ship, at, line, mark))
    d.save_screenshot(os.path.join(artefacts, "explore-%s-event.png" % name))
    d.find_element(By.ID, "zoom-reset").click()
    text = d.find_element(By.ID, "epoch-text").text
    d.find_element(By.ID, "play").click()
    deadline = time.monotonic() + 10.0  # a busy machine may run the timer late; the page is not timed here
    while d.find_element(By.ID, "epoch-text").text == text and time.monotonic() < deadline:
        time.sleep(0.05)
    d.find_element(By.ID, "play").click()
    p.check(d.find_element(By.ID, "epoch-text").text != text, "%s: play did not move the epoch" % name)
    d.execute_script("document.getElementById('trajectories').scrollIntoView()")
    d.save_screenshot(os.path.join(artefacts, "explore-%s.png" % name))

    # A ship's key opens its panel, and its charts are drawn.
    ship = ships[-1]
    d.find_element(By.CSS_SELECTOR, "a.ship-key[data-ship='%s']" % ship).click()
    opened = d.execute_script("return document.querySelector(\"details.ship-panel[data-panel='%s']\").open" % ship)
    p.check(opened, "%s: choosing ship %s did not open its panel" % (name, ship))
    series = d.execute_script("""return Array.prototype.map.call(document.querySelectorAll(
        "details.ship-panel[data-panel='%s'] svg.charts path.series"), function (e) { return e.getAttribute('d').length; });""" % ship)
    p.check(len(series) == 3 and all(n > 20 for n in series),
            "%s: the panel of ship %s has charts %s" % (name, ship, series))
    d.execute_script("document.querySelector(\"details.ship-panel[data-panel='%s']\").scrollIntoView()" % ship)
    d.save_screenshot(os.path.join(artefacts, "explore-%s-panel.png" % name))


def doc_span(d):
    s = d.find_element(By.ID, "epoch")
    return float(s.get_attribute("min")), float(s.get_attribute("max"))


def encounter(p, d, name, artefacts):
    """The largest gap of the page: zoomed to from its row, drawn with its size."""
    rows = d.execute_script("""return Array.prototype.map.call(document.querySelectorAll('table.gaps tbody tr'),
        function (r) { return [r.getAttribute('data-zoom-ship'), r.getAttribute('data-zoom-line'),
                               parseFloat(r.cells[2].textContent)]; });""")
    rows = [r for r in rows if r[2] == r[2]]  # not nan
    p.check(rows, "%s: no gaps listed" % name)
    if not rows:
        return
    ship, line, km = max(rows, key=lambda r: r[2])
    p.check(km > 1000, "%s: the largest gap is %s km" % (name, km))
    d.execute_script("""var r = document.querySelector("table.gaps tr[data-zoom-line='%s'][data-zoom-ship='%s']");
                        r.closest('details').open = true; r.click();""" % (line, ship))
    box = view_box(d)
    p.check(box[2] < 3 * km / 1000 * 4 and box[2] > 0, "%s: the view box %s is not at the encounter's scale" % (name, box))
    gaps = d.execute_script("return document.querySelectorAll('svg.view g.gap').length")
    label = d.execute_script("""return Array.prototype.map.call(document.querySelectorAll('.live-ticks .gap-text'),
        function (e) { return e.textContent; });""")
    p.check(gaps >= 1 and any(("line %s:" % line) in t for t in label),
            "%s: at the encounter %d gaps are drawn, labelled %s" % (name, gaps, label))
    d.execute_script("document.getElementById('trajectories').scrollIntoView()")
    d.save_screenshot(os.path.join(artefacts, "explore-%s-encounter.png" % name))


def run_entry(p, d, page, doc, artefacts):
    """A run of identical findings: one entry, closed, that opens to every one of them; a link to one of them
    (a ship panel's) opens it too."""
    d.get(pathlib.Path(page).resolve().as_uri())
    # Laid out and not hidden by a closed <details> (Selenium's own is_displayed does not see those).
    shown = lambda e: d.execute_script("return arguments[0].checkVisibility() && "
                                       "arguments[0].getBoundingClientRect().height > 0", e)
    [group] = doc["groups"]
    entry = d.find_element(By.CSS_SELECTOR, "li.finding-run")
    inner = entry.find_elements(By.CSS_SELECTOR, "li.finding")
    p.check(len(inner) == group["count"], "thrust-run: the entry holds %d findings, not %d" % (len(inner), group["count"]))
    p.check(not any(shown(e) for e in inner), "thrust-run: the entry shows its findings before it is opened")
    summary = entry.find_element(By.TAG_NAME, "summary")
    p.check(("(%d alike" % group["count"]) in summary.text, "thrust-run: the entry reads %r" % summary.text)
    summary.click()
    p.check(all(shown(e) for e in inner), "thrust-run: the opened entry hides some of its findings")
    summary.click()
    last = group["first"] + group["count"] - 1
    d.execute_script("location.hash = '#finding-%d'" % last)
    deadline = time.monotonic() + 5.0
    while not shown(inner[-1]) and time.monotonic() < deadline:
        time.sleep(0.05)
    p.check(shown(inner[-1]), "thrust-run: the link to finding %d leaves it hidden" % last)
    d.save_screenshot(os.path.join(artefacts, "explore-thrust-run.png"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--report", required=True)
    ap.add_argument("--sample", required=True)
    ap.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    ap.add_argument("--chromium", help="the browser (default: the one chromedriver finds)")
    ap.add_argument("--artefacts", required=True)
    args = ap.parse_args()
    os.makedirs(args.artefacts, exist_ok=True)
    p = pages.Problems()
    with tempfile.TemporaryDirectory(prefix="vestra-explore-") as tmp:
        made = {}
        for name, scenario in (("mining", ["--scenario", "mining", "--seed", "3"]),
                               ("large", ["--scenario", "large", "--seed", "1"])):
            folder = os.path.join(tmp, name)
            r = pages.run([args.sample] + scenario + ["--out", folder], tmp)
            if r.returncode != 0:
                print(r.stdout, r.stderr)
                return 1
            made[name] = folder
        with open(os.path.join(made["mining"], "Result.txt")) as f:
            lines = f.read().split("\n")
        rendezvous = next(k for k, l in enumerate(lines) if len(l.split(" ")) == 10 and int(l.split(" ")[1]) > 0)

        def variant(name, rows, value):
            """The mining sample with field 3 of the given lines replaced by value(old), in a folder of its own."""
            edited = list(lines)
            for k in rows:
                parts = edited[k].split(" ")
                parts[3] = value(parts[3])
                edited[k] = " ".join(parts)
            folder = os.path.join(tmp, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "Result.txt"), "w") as f:
                f.write("\n".join(edited))
            os.symlink(os.path.join(made["mining"], "VESTRA_Asteroids_Data.txt"),
                       os.path.join(folder, "VESTRA_Asteroids_Data.txt"))
            return folder

        made["failing"] = variant("failing", (rendezvous, rendezvous + 1), lambda v: repr(float(v) + 5000.0))
        # Six thrust lines of one flight in a row over the limit.
        thrusts = [k for k, l in enumerate(lines) if len(l.split(" ")) == 6 and float(l.split(" ")[3]) != 0.0]
        first = next(k for k in thrusts[40:] if all(k + j in thrusts for j in range(6)))
        run_folder = variant("thrust-run", range(first, first + 6), lambda v: repr(float(v) * 400.0))

        with tempfile.TemporaryDirectory(prefix="vestra-explore-profile-") as profile:
            d = browser(args.chromedriver, args.chromium, profile)
            try:
                for name, folder in made.items():
                    page = os.path.join(folder, "page.html")
                    r = pages.run([args.report, "-q", "--html", page], folder)
                    p.check(r.returncode == (1 if name == "failing" else 0), "%s: vestra-report ended with %d: %s" %
                            (name, r.returncode, r.stderr))
                    doc = __import__("json").loads(pages.run([args.report, "--json"], folder).stdout)
                    explore(p, d, name, page, args.artefacts, doc)
                    if name == "failing":
                        encounter(p, d, name, args.artefacts)
                    # Errors and warnings; Chromium's notes of slow handlers ([Violation], verbose) are no fault.
                    log = [e for e in d.get_log("browser") if e.get("level") in ("SEVERE", "WARNING")]
                    p.check(not log, "%s: the console said %s" % (name, log[:3]))
                page = os.path.join(run_folder, "page.html")
                r = pages.run([args.report, "-q", "--html", page], run_folder)
                p.check(r.returncode == 1, "thrust-run: vestra-report ended with %d: %s" % (r.returncode, r.stderr))
                run_entry(p, d, page, __import__("json").loads(pages.run([args.report, "--json"], run_folder).stdout), args.artefacts)
                log = [e for e in d.get_log("browser") if e.get("level") in ("SEVERE", "WARNING")]
                p.check(not log, "thrust-run: the console said %s" % log[:3])
            finally:
                d.quit()
    for problem in p.list:
        print(problem)
    print("%d passed, %d failed: the page's interactions; screenshots in %s" %
          (0 if p.list else 1, 1 if p.list else 0, args.artefacts))
    return 1 if p.list else 0


if __name__ == "__main__":
    sys.exit(main())
