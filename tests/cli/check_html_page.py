#!/usr/bin/python3
"""vestra-report's HTML page, trajectory plot and state dump, in a real browser.

Generates the mining and large samples, and breaks the mining sample in the
ways the page must show (a failing solution with findings on events and
flights, a solution whose lines carry markup and script text in a folder whose
name does too, a position of 1e300 km whose errors are infinite, an epoch of
1e400 that reads as inf). For each it runs vestra-report --html --plot --json,
has headless Chromium load the page (--dump-dom after the page's script ran,
--screenshot kept under --artefacts) and checks:

- the browser's console stayed silent: no script error, no refused content;
- the page's script ran (under the page's own Content-Security-Policy);
- the verdict is vestra-verify's exact output, run on the same files;
- one path per ship in the plot, one item per finding, one mark per finding
  that concerns an event, a flight or a ship on the plot and on the timeline;
- one row per measured check in the margins table, one per asteroid met;
- nothing from the files is live: one script element that runs (the page's
  own, besides its data block of numbers), no
  event-handler attribute, no element that loads anything, no link out of the
  page, and the markup of the files shown as text;
- the SVG plot is well-formed XML whose coordinates are all finite numbers;
- the large page stays under 5 MB;
- a ship named in the address (#ship-N) is highlighted, and a click on a
  heading sorts the margins table and the findings-only filter hides the rest
  (in a copy of the page with a script that clicks, its policy removed).

The browser: --chromium, else $VESTRA_CHROMIUM, else chromium on PATH.
"""

import argparse
import concurrent.futures
import html.parser
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

MARKUP_COMMENT = "#<script>alert(1)</script>"
MARKUP_FOLDER = "<img src=x onerror=alert(2)> & 'q\""
LIMIT_BYTES = 5 * 1000 * 1000


class Page(html.parser.HTMLParser):
    """The elements of a page: tag, attributes, and the text inside each."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []  # (tag, attrs dict, index of parent)
        self.texts = {}     # element index -> its own text
        self.stack = []
        self.all_text = []

    VOID = {"meta", "link", "br", "input", "col", "img", "hr", "area", "base", "source", "wbr"}

    def handle_starttag(self, tag, attrs):
        parent = self.stack[-1] if self.stack else -1
        self.elements.append((tag, dict(attrs), parent))
        index = len(self.elements) - 1
        if tag not in self.VOID:
            self.stack.append(index)

    def handle_startendtag(self, tag, attrs):
        parent = self.stack[-1] if self.stack else -1
        self.elements.append((tag, dict(attrs), parent))

    def handle_endtag(self, tag):
        for k in range(len(self.stack) - 1, -1, -1):
            if self.elements[self.stack[k]][0] == tag:
                del self.stack[k:]
                return

    def handle_data(self, data):
        self.all_text.append(data)
        if self.stack:
            self.texts[self.stack[-1]] = self.texts.get(self.stack[-1], "") + data

    def inside(self, index, ancestor_test):
        p = self.elements[index][2]
        while p != -1:
            if ancestor_test(self.elements[p]):
                return True
            p = self.elements[p][2]
        return False

    def text_of(self, index):
        """The text of an element and of everything inside it."""
        out = [self.texts.get(index, "")]
        mine = self.elements[index]
        for k in range(index + 1, len(self.elements)):  # its descendants follow it
            if not self.inside(k, lambda e: e is mine):
                break
            out.append(self.texts.get(k, ""))
        return "".join(out)

    def find(self, tag=None, cls=None, **attrs):
        found = []
        for k, (t, a, _) in enumerate(self.elements):
            if tag and t != tag:
                continue
            if cls and cls not in a.get("class", "").split():
                continue
            if any(a.get(key.replace("_", "-")) != v for key, v in attrs.items()):
                continue
            found.append(k)
        return found


def has_class(element, cls):
    return cls in element[1].get("class", "").split()


class Problems:
    def __init__(self):
        self.list = []

    def check(self, ok, what):
        if not ok:
            self.list.append(what)
        return ok


def browser_path(given):
    if given:
        return given
    env = os.environ.get("VESTRA_CHROMIUM")
    if env:
        return env
    return shutil.which("chromium") or shutil.which("chromium-browser")


def browse(chromium, page, how, out=None, size=(1400, 2400), fragment=""):
    """Runs headless Chromium on the page: 'dom' returns the DOM after scripts
    ran, 'shot' writes a screenshot to out. Returns (stdout, stderr)."""
    with tempfile.TemporaryDirectory(prefix="vestra-browser-") as profile:
        cmd = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--hide-scrollbars", "--window-size=%d,%d" % size]
        # The page's console (script errors, refused content) is logged at the
        # INFO level, which --log-level=3 would hide with the D-Bus noise.
        cmd += ["--enable-logging=stderr", "--v=0"] if how == "dom" else ["--log-level=3"]
        if os.geteuid() == 0:
            cmd.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
        cmd.append("--dump-dom" if how == "dom" else "--screenshot=" + out)
        cmd.append(pathlib.Path(os.path.abspath(page)).as_uri() + fragment)
        env = dict(os.environ, HOME=profile)
        r = subprocess.run(cmd, capture_output=True, text=True, errors="replace", env=env, timeout=120)
        return r.stdout, r.stderr


def browser_errors(stderr):
    """What the page's console said (the page itself logs nothing): script
    errors ("Uncaught ..."), content its policy refused, loads that failed."""
    return [l for l in stderr.splitlines()
            if ":CONSOLE" in l or "Uncaught" in l or "Content Security Policy" in l or "ERR_" in l]


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace")


def numbers_of(attr, value):
    if attr in ("d", "points", "viewBox", "transform"):
        return re.findall(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[a-zA-Z]{3,}", value)
    return [value]


COORDINATES = ("d", "x", "y", "cx", "cy", "r", "width", "height", "points", "viewBox", "transform", "x1", "x2",
               "y1", "y2")


def check_coordinates(p, name, attrs_list):
    bad = []
    for attrs in attrs_list:
        for a in COORDINATES:
            if a not in attrs or attrs[a].endswith("%"):
                continue
            for n in numbers_of(a, attrs[a]):
                if a == "transform" and n in ("rotate", "translate", "scale"):
                    continue
                try:
                    if not (abs(float(n)) < 1e6):
                        bad.append((a, attrs[a][:80]))
                except ValueError:
                    bad.append((a, attrs[a][:80]))
    p.check(not bad, "%s: coordinates that are not finite numbers: %s" % (name, bad[:3]))


def check_svg_file(p, name, path, ships):
    try:
        tree = ET.parse(path)
    except ET.ParseError as e:
        p.check(False, "%s: the SVG plot is not well-formed XML: %s" % (name, e))
        return
    ns = "{http://www.w3.org/2000/svg}"
    root = tree.getroot()
    p.check(root.tag == ns + "svg", "%s: the plot's root is not an svg element" % name)
    elements = list(root.iter())
    check_coordinates(p, name + " (SVG file)", [e.attrib for e in elements])
    paths = [e for e in elements if e.tag == ns + "path" and "ship-path" in e.get("class", "").split()]
    p.check(sorted(int(e.get("data-ship")) for e in paths) == ships,
            "%s: the SVG file has paths of ships %s, not %s" % (name, [e.get("data-ship") for e in paths], ships))
    p.check(not any(e.tag in (ns + "script", ns + "foreignObject", ns + "image") for e in elements),
            "%s: the SVG file holds a script, an image or foreign content" % name)


def check_safety(p, name, page):
    scripts = page.find("script")
    running = [k for k in scripts if page.elements[k][1].get("type") is None]
    p.check(len(running) == 1, "%s: %d script elements that run, not 1" % (name, len(running)))
    for k in scripts:
        kind = page.elements[k][1].get("type")
        p.check(kind in (None, "application/json"), "%s: a script of type %r" % (name, kind))
    for k, (tag, attrs, _) in enumerate(page.elements):
        on = [a for a in attrs if a.lower().startswith("on")]
        p.check(not on, "%s: <%s> has event-handler attributes %s" % (name, tag, on))
        p.check(tag not in ("img", "iframe", "object", "embed", "link", "image", "foreignobject", "base", "form"),
                "%s: an element <%s> that loads or sends" % (name, tag))
        for a in ("src", "srcset", "action", "formaction", "xlink:href", "data"):
            p.check(a not in attrs, "%s: <%s> has a %s attribute" % (name, tag, a))
        if "href" in attrs:
            p.check(attrs["href"].startswith("#"), "%s: a link out of the page: %r" % (name, attrs["href"]))
    csp = [a for t, a, _ in page.elements if t == "meta" and a.get("http-equiv", "").lower() == "content-security-policy"]
    p.check(len(csp) == 1 and "default-src 'none'" in csp[0].get("content", "")
            and "unsafe" not in csp[0].get("content", ""),
            "%s: no Content-Security-Policy that allows nothing beyond the page's own style and script" % name)


def check_page(p, name, dom, doc, verdict_text, page_bytes):
    page = Page()
    page.feed(dom)
    html_el = page.find("html")
    p.check(html_el and page.elements[html_el[0]][1].get("data-script") == "ran",
            "%s: the page's script did not run" % name)
    check_safety(p, name, page)

    message = page.find(id="verdict-message")
    p.check(len(message) == 1 and page.text_of(message[0]) == verdict_text,
            "%s: the verdict is %r, vestra-verify prints %r" %
            (name, page.text_of(message[0]) if message else None, verdict_text))

    ships = sorted(s["id"] for s in doc["ships"])
    plot = [k for k in page.find("svg", cls="plot")]
    p.check(len(plot) == (1 if ships else 0), "%s: %d plots for %d ships" % (name, len(plot), len(ships)))
    in_plot = lambda k: page.inside(k, lambda e: e[0] == "svg" and has_class(e, "plot"))
    in_timeline = lambda k: page.inside(k, lambda e: e[0] == "svg" and has_class(e, "timeline"))
    paths = [k for k in page.find("path", cls="ship-path") if in_plot(k)]
    p.check(sorted(int(page.elements[k][1]["data-ship"]) for k in paths) == ships,
            "%s: %d ship paths for ships %s" % (name, len(paths), ships))
    integrated = {}
    for k in paths:
        integrated[int(page.elements[k][1]["data-ship"])] = bool(page.elements[k][1].get("d"))
    for s in doc["ships"]:
        if s["id"] in integrated and doc["valid"]:
            p.check(integrated[s["id"]], "%s: ship %d has an empty path" % (name, s["id"]))

    items = page.find("li", cls="finding")
    p.check(len(items) == len(doc["findings"]),
            "%s: %d finding items for %d findings" % (name, len(items), len(doc["findings"])))
    marks = page.find(cls="finding-mark")
    plot_marks, timeline_marks = {}, {}
    for k in marks:
        ids = [int(x) for x in page.elements[k][1].get("data-findings", "").split()]
        target = plot_marks if in_plot(k) else (timeline_marks if in_timeline(k) else None)
        p.check(target is not None, "%s: a finding mark outside the plot and the timeline" % name)
        for i in ids:
            target[i] = target.get(i, 0) + 1
    for i, f in enumerate(doc["findings"]):
        e = f["event"]
        placed = e["ship"] is not None and (e["kind"] in ("launch", "flyby", "unloading", "rendezvous", "ship")
                                            or (e["kind"] == "arc" and e["last_line"] is not None))
        want = 1 if placed else 0
        p.check(plot_marks.get(i, 0) == want and timeline_marks.get(i, 0) == want,
                "%s: finding %d (%s, %s) has %d marks on the plot and %d on the timeline, not %d" %
                (name, i, f["code"], e["kind"], plot_marks.get(i, 0), timeline_marks.get(i, 0), want))

    measured = [c for c in doc["checks"] if c["bound"] is not None]
    rows = [k for k in page.find("tr") if page.inside(k, lambda e: has_class(e, "chunk"))]
    p.check(len(rows) == min(len(measured), 20000),
            "%s: %d margin rows for %d measured checks" % (name, len(rows), len(measured)))
    failed_rows = [k for k in rows if has_class(page.elements[k], "x")]
    p.check(len(failed_rows) == sum(1 for c in measured if not c["passed"]),
            "%s: %d failing rows, not one per failed check" % (name, len(failed_rows)))
    if rows and failed_rows:
        p.check(rows[:len(failed_rows)] == failed_rows, "%s: the failures do not come first" % name)

    mining_rows = [k for k in page.find("tr") if page.inside(k, lambda e: e[0] == "table" and has_class(e, "mining"))]
    mining_rows = [k for k in mining_rows if page.inside(k, lambda e: e[0] == "tbody")]
    p.check(len(mining_rows) == len(doc["mining"]),
            "%s: %d mining rows for %d asteroids" % (name, len(mining_rows), len(doc["mining"])))

    svg_attrs = [a for k, (t, a, _) in enumerate(page.elements) if in_plot(k) or in_timeline(k)]
    check_coordinates(p, name + " (page)", svg_attrs)
    p.check(page_bytes < LIMIT_BYTES or name != "large", "%s: the page has %d bytes" % (name, page_bytes))
    return page


# A script for a copy of the page: clicks the '#' heading (ascending, then
# descending), the 'Used' heading, ticks the findings-only box, and writes what
# it saw into attributes of the html element.
CLICKER = """<script>
(function () {
  var heads = document.querySelectorAll('#margin-table table.head th');
  var firsts = function (col) {
    var rows = document.querySelectorAll('#margin-table .chunk tr'), out = [];
    for (var i = 0; i < rows.length; i++) out.push(rows[i].cells[col].textContent);
    return out.join('|');
  };
  var root = document.documentElement;
  heads[0].click(); root.setAttribute('data-up', firsts(0));
  heads[0].click(); root.setAttribute('data-down', firsts(0));
  heads[8].click(); root.setAttribute('data-used', firsts(8));
  var box = document.getElementById('only-findings');
  box.checked = true;
  var shown = 0, rows = document.querySelectorAll('#margin-table .chunk tr');
  for (var i = 0; i < rows.length; i++) if (getComputedStyle(rows[i]).display !== 'none') shown++;
  root.setAttribute('data-shown', String(shown));
})();
</script></body>"""


def check_runs(p, name, page, doc):
    """A run of identical findings (the document's groups) is one entry: its line range, its count and the
    range of its measured values in a summary that opens to each of its findings."""
    entries = page.find("li", cls="finding-run")
    p.check(len(entries) == len(doc["groups"]),
            "%s: %d entries of identical findings for %d groups" % (name, len(entries), len(doc["groups"])))
    for k, g in zip(entries, doc["groups"]):
        mine = page.elements[k]
        summary = [j for j in page.find("summary") if page.inside(j, lambda e: e is mine)]
        text = page.text_of(summary[0]) if summary else ""
        lines = "%s on lines %d-%d" % (g["code"], g["first_line"], g["last_line"])
        p.check(lines in text and ("(%d alike" % g["count"]) in text,
                "%s: the entry of group %s reads %r" % (name, g, text))
        if g["least_measured"] is not None:
            p.check(", measured " in text, "%s: the entry of group %s has no measured range: %r" % (name, g, text))
        inner = [int(page.elements[j][1]["data-finding"]) for j in page.find("li", cls="finding")
                 if page.inside(j, lambda e: e is mine)]
        p.check(inner == list(range(g["first"], g["first"] + g["count"])),
                "%s: the entry of group %s holds findings %s" % (name, g, inner))


def percent_value(t):
    t = t.strip().replace("%", "").strip()
    if t in ("-", "nan", ""):
        return None
    return float(t.replace("inf", "Infinity")) if "inf" in t else float(t)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--report", required=True)
    ap.add_argument("--sample", required=True)
    ap.add_argument("--verify", required=True)
    ap.add_argument("--artefacts", required=True, help="folder for the screenshots and pages")
    ap.add_argument("--chromium", help="the browser (default $VESTRA_CHROMIUM, else chromium on PATH)")
    args = ap.parse_args()
    chromium = browser_path(args.chromium)
    if not chromium or not os.access(chromium, os.X_OK):
        print("no browser: give --chromium or VESTRA_CHROMIUM, or install Debian's chromium")
        return 1
    os.makedirs(args.artefacts, exist_ok=True)
    p = Problems()

    with tempfile.TemporaryDirectory(prefix="vestra-html-") as tmp:
        samples = {}
        for name, scenario in (("mining", ["--scenario", "mining", "--seed", "3"]),
                               ("large", ["--scenario", "large", "--seed", "1"])):
            d = os.path.join(tmp, name)
            r = run([args.sample] + scenario + ["--out", d], tmp)
            if r.returncode != 0:
                print(r.stdout, r.stderr)
                return 1
            samples[name] = d
        catalogue = os.path.join(samples["mining"], "VESTRA_Asteroids_Data.txt")
        with open(os.path.join(samples["mining"], "Result.txt")) as f:
            lines = f.read().split("\n")

        def variant(name, text, folder=None):
            d = os.path.join(tmp, folder or name)
            os.makedirs(d)
            with open(os.path.join(d, "Result.txt"), "w") as f:
                f.write(text)
            os.symlink(catalogue, os.path.join(d, "VESTRA_Asteroids_Data.txt"))
            samples[name] = d

        def edited(edits):
            copy = list(lines)
            for k, field, value in edits:
                parts = copy[k].split(" ")
                parts[field] = value(parts[field])
                copy[k] = " ".join(parts)
            return copy

        rendezvous = next(k for k, l in enumerate(lines) if len(l.split(" ")) == 10 and int(l.split(" ")[1]) > 0)
        thrust = [k for k, l in enumerate(lines) if len(l.split(" ")) == 6 and float(l.split(" ")[3]) != 0.0][40]
        plus = lambda dv: (lambda v: repr(float(v) + dv))
        variant("failing", "\n".join(edited([
            (rendezvous, 3, plus(5000.0)), (rendezvous + 1, 3, plus(5000.0)),   # off the asteroid
            (0, 9, plus(500.0)), (1, 9, plus(500.0)),                           # too heavy at launch
            (thrust, 3, lambda v: repr(float(v) * 400.0)),                     # over the thrust limit
        ])))
        # Six thrust lines of one flight in a row over the limit: identical findings, one entry on the page.
        thrusts = [k for k, l in enumerate(lines) if len(l.split(" ")) == 6 and float(l.split(" ")[3]) != 0.0]
        first = next(k for k in thrusts[40:] if all(k + j in thrusts for j in range(6)))
        variant("thrust-run", "\n".join(edited([(first + j, 3, lambda v: repr(float(v) * 400.0)) for j in range(6)])))
        variant("markup", "\n".join([MARKUP_COMMENT] + lines), folder=MARKUP_FOLDER)
        variant("infinite-errors", "\n".join(edited([(rendezvous, 3, lambda v: "1e300")])))
        variant("infinite-epoch", "\n".join(edited([(0, 2, lambda v: "1e400")])))

        # vestra-report on each; vestra-verify on the same files for the verdict.
        pages = {}
        for name, d in samples.items():
            out = os.path.join(d, "out")
            os.makedirs(out)
            page, plot = os.path.join(out, "page.html"), os.path.join(out, "plot.svg")
            # Named from the folder above, as organisers name submissions.
            given = ["--catalogue", os.path.join(os.path.basename(d), "VESTRA_Asteroids_Data.txt"),
                     os.path.basename(d)]
            r = run([args.report, "-q", "--html", page, "--plot", plot, "--dump", os.path.join(out, "states")] + given,
                    tmp)
            valid = name in ("mining", "large")
            p.check(r.returncode == (0 if valid else 1) and r.stderr == "",
                    "%s: vestra-report ended with %d: %s" % (name, r.returncode, r.stderr))
            j = run([args.report, "--json"] + given, tmp)
            doc = json.loads(j.stdout)
            v = run([args.verify], d)
            pages[name] = (page, plot, doc, v.stdout[:-1] if v.stdout.endswith("\n") else v.stdout)

        # The browser, a few pages at a time.
        jobs = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for name, (page, _, _, _) in pages.items():
                jobs[(name, "dom")] = pool.submit(browse, chromium, page, "dom")
                shot = os.path.join(args.artefacts, name + ".png")
                if os.path.exists(shot):
                    os.remove(shot)
                jobs[(name, "shot")] = pool.submit(browse, chromium, page, "shot", shot, (1400, 2600))
            jobs[("large", "selected")] = pool.submit(browse, chromium, pages["large"][0], "dom", None,
                                                      (1400, 2400), "#ship-2")
            shot = os.path.join(args.artefacts, "large-ship-2.png")
            jobs[("large", "selected-shot")] = pool.submit(browse, chromium, pages["large"][0], "shot", shot,
                                                           (1400, 1600), "#ship-2")
            # The sorting and the filter, clicked by a script in a copy of the failing page.
            page = pages["failing"][0]
            with open(page, encoding="utf-8") as f:
                text = f.read()
            text = re.sub(r'<meta http-equiv="Content-Security-Policy"[^>]*>', "", text)
            clicked = os.path.join(os.path.dirname(page), "clicked.html")
            with open(clicked, "w", encoding="utf-8") as f:
                f.write(text.replace("</body>", CLICKER))
            jobs[("failing", "clicked")] = pool.submit(browse, chromium, clicked, "dom")

        for (name, how), job in jobs.items():
            dom, err = job.result()
            errors = browser_errors(err)
            p.check(not errors, "%s (%s): the browser reported %s" % (name, how, errors[:3]))
            if how == "dom":
                page, plot, doc, verdict = pages[name]
                size = os.path.getsize(page)
                parsed = check_page(p, name, dom, doc, verdict, size)
                check_svg_file(p, name, plot, sorted(s["id"] for s in doc["ships"]))
                shutil.copy(page, os.path.join(args.artefacts, name + ".html"))
                print("%s: page %d bytes, plot %d bytes, %d findings, %d checks" %
                      (name, size, os.path.getsize(plot), len(doc["findings"]), len(doc["checks"])))
                check_runs(p, name, parsed, doc)
                if name == "thrust-run":
                    p.check(len(doc["groups"]) == 1 and doc["groups"][0]["count"] == 6,
                            "thrust-run: the groups are %s" % doc["groups"])
                    # --verbose: an entry for every finding, no run.
                    verbose = os.path.join(os.path.dirname(page), "verbose.html")
                    r = run([args.report, "-q", "-v", "--html", verbose, "--catalogue", catalogue,
                             os.path.join(samples[name], "Result.txt")], tmp)
                    every = Page()
                    with open(verbose, encoding="utf-8") as f:
                        every.feed(f.read())
                    p.check(r.returncode == 1 and not every.find(cls="finding-run") and
                            len(every.find("li", cls="finding")) == len(doc["findings"]),
                            "thrust-run: the --verbose page has runs or misses findings")
                if name == "markup":
                    shown = "".join(parsed.all_text)
                    p.check(MARKUP_COMMENT[:24] in shown, "markup: the comment line is not shown as text")
                    p.check(MARKUP_FOLDER in shown, "markup: the folder name is not shown as text")
                if name.startswith("infinite"):
                    cells = [parsed.text_of(k) for k in parsed.find("td")]
                    p.check(any(c.startswith("inf ") for c in cells), "%s: no value shown as inf" % name)
            elif how.endswith("shot"):
                shot = os.path.join(args.artefacts, (name + ".png") if how == "shot" else "large-ship-2.png")
                ok = os.path.exists(shot)
                if ok:
                    with open(shot, "rb") as f:
                        ok = f.read(8) == b"\x89PNG\r\n\x1a\n"
                p.check(ok, "%s: no screenshot" % name)
            elif how == "selected":
                page = Page()
                page.feed(dom)
                on = [page.elements[k][1].get("data-ship") for k in page.find(cls="on")]
                body = page.find("body")
                p.check(body and has_class(page.elements[body[0]], "selecting"), "large: #ship-2 selects nothing")
                p.check(on and set(on) == {"2"}, "large: #ship-2 highlights ships %s" % sorted(set(on)))
                p.check(len(on) >= 4, "large: #ship-2 highlights %d elements (key, path, events, row)" % len(on))
            elif how == "clicked":
                page = Page()
                page.feed(dom)
                root = page.elements[page.find("html")[0]][1]
                up = [int(x) for x in root.get("data-up", "").split("|") if x]
                down = [int(x) for x in root.get("data-down", "").split("|") if x]
                used = [percent_value(x) for x in root.get("data-used", "").split("|")]
                doc = pages["failing"][2]
                measured = [c for c in doc["checks"] if c["bound"] is not None]
                p.check(len(up) == len(measured) and up == sorted(up), "failing: '#' does not sort ascending")
                p.check(down == sorted(up, reverse=True), "failing: '#' again does not sort descending")
                known = [u for u in used if u is not None]
                p.check(known == sorted(known, reverse=True) and used[:len(known)] == known,
                        "failing: 'Used' does not sort by ratio, largest first")
                failed = sum(1 for c in measured if not c["passed"])
                p.check(root.get("data-shown") == str(failed),
                        "failing: findings only shows %s rows, not %d" % (root.get("data-shown"), failed))

    for problem in p.list:
        print(problem)
    print("%d problems; screenshots in %s" % (len(p.list), args.artefacts))
    return 1 if p.list else 0


if __name__ == "__main__":
    sys.exit(main())
