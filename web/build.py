#!/usr/bin/env python3
"""Puts the page together into one file: index.html with its style, its
script, and the worker (the engine, calc in WebAssembly, and its glue) as
text that the page starts from a blob, so it runs opened from a file.
  build.py ENGINE_JS OUT_DIR"""
import pathlib
import sys

here = pathlib.Path(__file__).resolve().parent
engine = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
out = pathlib.Path(sys.argv[2])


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
print(f"{out / 'index.html'}: {len(page.encode('utf-8')):,} bytes")
