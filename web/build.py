#!/usr/bin/env python3
"""Puts the page together: index.html with its style, its script, and the
worker (the engine, calc in WebAssembly, and its glue) as text that the page
starts from a blob, so it runs opened from a file; beside it what makes it
an installable page that works offline when served: the manifest, the
icons and the service worker, which names the page's version.
  build.py ENGINE_JS OUT_DIR"""
import hashlib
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


page = (here / "index.html").read_text(encoding="utf-8")
page = page.replace("/*STYLE*/", (here / "style.css").read_text(encoding="utf-8"))
# The page's own script first: the engine's text is not searched for markers.
page = page.replace("/*APP*/", inline((here / "app.js").read_text(encoding="utf-8")), 1)
page = page.replace("/*WORKER*/", inline(engine + "\n" + (here / "worker.js").read_text(encoding="utf-8")), 1)
out.mkdir(parents=True, exist_ok=True)
(out / "index.html").write_text(page, encoding="utf-8")
manifest = (here / "manifest.webmanifest").read_text(encoding="utf-8")
(out / "manifest.webmanifest").write_text(manifest, encoding="utf-8")
(out / "icon.svg").write_bytes(icon.read_bytes())
for size in (192, 512):
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", str(out / f"icon-{size}.png"), str(icon)],
                   check=True)
# A new page makes a new service worker, which browsers take as an update.
version = hashlib.sha256((page + manifest).encode("utf-8")).hexdigest()[:16]
(out / "sw.js").write_text((here / "sw.js").read_text(encoding="utf-8").replace("/*VERSION*/", version),
                           encoding="utf-8")
print(f"{out / 'index.html'}: {len(page.encode('utf-8')):,} bytes")
