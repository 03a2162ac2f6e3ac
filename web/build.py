#!/usr/bin/env python3
"""Puts the page together: index.html with its style and its script, small
enough to show at once; beside it the engine (calc in WebAssembly, its glue
and the worker's script) as a script that hands the page its text, which the
page starts workers from as a blob, so it runs opened from a file too; and
what makes it an installable page that works offline when served: the
manifest, the icons and the service worker, which keeps every file of one
version together.
  build.py ENGINE_JS OUT_DIR"""
import hashlib
import json
import pathlib
import subprocess
import sys

here = pathlib.Path(__file__).resolve().parent
engine = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
out = pathlib.Path(sys.argv[2])
icon = here.parent / "data" / "org.hensai.Hensai.svg"


def inline(text):
    # Nothing in a script may close the element it stands in.
    return text.replace("</script", "<\\/script")


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16]


out.mkdir(parents=True, exist_ok=True)
files = {}
# The engine's text as a string: a script's own text cannot be read from
# the page. Its name changes with it, so no cache pairs a page with another
# build's engine.
worker = engine + "\n" + (here / "worker.js").read_text(encoding="utf-8")
engine_script = f"self.hensaiEngine = {json.dumps(worker)};\n".encode("utf-8")
engine_name = f"engine-{digest(engine_script)}.js"
files[engine_name] = engine_script
page = (here / "index.html").read_text(encoding="utf-8")
page = page.replace("/*STYLE*/", (here / "style.css").read_text(encoding="utf-8"))
page = page.replace("/*APP*/", inline((here / "app.js").read_text(encoding="utf-8")), 1)
page = page.replace("/*ENGINE*/", engine_name, 1)
files["index.html"] = page.encode("utf-8")
files["manifest.webmanifest"] = (here / "manifest.webmanifest").read_bytes()
files["icon.svg"] = icon.read_bytes()
for size in (192, 512):
    files[f"icon-{size}.png"] = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), str(icon)],
                                               check=True, capture_output=True).stdout
for stale in out.glob("engine-*.js"):
    if stale.name != engine_name:
        stale.unlink()
for name, data in files.items():
    (out / name).write_bytes(data)
# A new build makes a new service worker, which browsers take as an update.
version = digest(b"".join(name.encode("utf-8") + data for name, data in files.items()))
kept = json.dumps(["./", *files])
(out / "sw.js").write_text((here / "sw.js").read_text(encoding="utf-8").replace("/*VERSION*/", version)
                           .replace("/*FILES*/", kept), encoding="utf-8")
for name in ("index.html", engine_name):
    print(f"{out / name}: {len(files[name]):,} bytes")
