#!/usr/bin/python3
"""Every JSON document vestra-report writes follows docs/report.schema.json.

Generates the mining and minimal samples, breaks the mining sample in the ways
the reports must describe (a final line break, an infinite epoch, a position
off the asteroid, thrust in millinewtons, a comment line, a missing file),
runs vestra-report --json on all of them in both modes and validates every
document with python3-jsonschema (JSON Schema 2020-12).
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

import jsonschema


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--report", required=True)
    ap.add_argument("--sample", required=True)
    ap.add_argument("--schema", required=True)
    args = ap.parse_args()

    with open(args.schema) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    with tempfile.TemporaryDirectory() as tmp:
        mining = os.path.join(tmp, "mining")
        minimal = os.path.join(tmp, "minimal")
        for name, out in (("mining", mining), ("minimal", minimal)):
            gen = run([args.sample, "--scenario", name, "--seed", "3", "--out", out], tmp)
            if gen.returncode != 0:
                print(gen.stdout, gen.stderr)
                return 1
        catalogue = os.path.join(mining, "VESTRA_Asteroids_Data.txt")
        with open(os.path.join(mining, "Result.txt")) as f:
            lines = f.read().split("\n")

        def variant(name, text):
            d = os.path.join(tmp, name)
            os.makedirs(d)
            with open(os.path.join(d, "Result.txt"), "w") as f:
                f.write(text)
            return d

        def edit(k, field, value):
            copy = list(lines)
            parts = copy[k].split(" ")
            parts[field] = value(parts[field])
            copy[k] = " ".join(parts)
            return "\n".join(copy)

        rendezvous = next(k for k, l in enumerate(lines) if len(l.split(" ")) == 10 and int(l.split(" ")[1]) > 0)
        folders = [
            mining,
            variant("line-break", "\n".join(lines) + "\n"),
            variant("infinite-epoch", edit(0, 2, lambda v: "1e400")),
            variant("off-the-asteroid", edit(rendezvous, 3, lambda v: repr(float(v) + 5000.0))),
            variant("millinewtons", edit(4, 3, lambda v: repr(float(v) * 1000.0 + 100.0))),
            variant("comment", "# a comment\n" + "\n".join(lines)),
            os.path.join(tmp, "missing"),
        ]
        documents = []
        for mode in ("--first", "--all"):
            r = run([args.report, "--json", mode, "--catalogue", catalogue] + folders, tmp)
            documents += [json.loads(l) for l in r.stdout.splitlines()]
            r = run([args.report, "--json", mode, minimal], minimal)
            documents += [json.loads(l) for l in r.stdout.splitlines()]

    failures = 0
    for d in documents:
        for e in validator.iter_errors(d):
            failures += 1
            print("%s (%s): %s: %s" % (d.get("solution"), d.get("mode"), e.json_path, e.message[:300]))
    expected = 2 * (7 + 1)
    if len(documents) != expected:
        print("expected %d documents, got %d" % (expected, len(documents)))
        failures += 1
    text = json.dumps(documents)
    for needle in ('"inf"', '"-inf"', '"hints": [{', '"passed": true'):
        if needle not in text:
            print("no document holds " + needle)
            failures += 1
    print("%d documents, %d problems" % (len(documents), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
