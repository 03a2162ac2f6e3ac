#!/usr/bin/env python3
"""Every hensai-cli example in the README and the manual pages runs as printed,
and every plan file the README shows reads with --plan; one with a refinance
saves, as the example of the same loan beside it does."""
import os
import re
import shlex
import subprocess
import sys
import tempfile


def readme_examples(text):
    # Indented command lines, continued by a trailing backslash; a comment ends them.
    lines = text.splitlines()
    examples = []
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        if lines[i].startswith("    ") and re.match(r"(build/cli/)?hensai-cli\s", line):
            command = line
            while command.endswith("\\"):
                i += 1
                command = command[:-1] + " " + lines[i].strip()
            examples.append(re.sub(r"\s+#.*$", "", command))
        i += 1
    return examples


def readme_plan_files(text):
    # Indented blocks that start with a plan file's heading comment.
    files = []
    for block in re.findall(r"^    # hensai plans.*?\n(?:    .*\n|\n)*", text, re.M):
        files.append("\n".join(line[4:] for line in block.splitlines()) + "\n")
    return files


def man_examples(text):
    examples = []
    for block in re.findall(r"^\.SH EXAMPLES\n(.*?)^\.SH", text, re.S | re.M):
        body = "\n".join(l for l in block.splitlines() if not l.startswith("."))
        body = body.replace("\\-", "-").replace("\\e\n", " ").replace("\\e", "\\")
        examples += [l.strip() for l in body.splitlines() if l.strip().startswith("hensai-cli")]
    return examples


def main(cli, root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    examples = readme_examples(readme)
    plan_files = readme_plan_files(readme)
    for page in ("hensai-cli.1", "hensai.1"):
        with open(os.path.join(root, "data", page), encoding="utf-8") as f:
            examples += man_examples(f.read())
    if len(examples) < 5:
        print(f"found only {len(examples)} examples: the extraction is broken")
        return 1
    cli = os.path.abspath(cli)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for example in examples:
            words = shlex.split(example)
            run = subprocess.run([cli] + words[1:], cwd=folder, capture_output=True)
            if run.returncode != 0:
                failures += 1
                print(f"{example}\n  exit {run.returncode}: {run.stderr.decode(errors='replace').strip()}")
        if not plan_files:
            failures += 1
            print("no plan file found in the README: the extraction is broken")
        for number, plan in enumerate(plan_files):
            path = os.path.join(folder, f"plans-{number}.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(plan)
            run = subprocess.run([cli, "--plan", path, "--summary"], cwd=folder, capture_output=True)
            summary = run.stdout.decode(errors="replace")
            if run.returncode != 0 or ("refinance=" in plan and "諸費用込みの節約額" not in summary):
                failures += 1
                print(f"plan file {number}:\n{plan}  exit {run.returncode}: "
                      f"{run.stderr.decode(errors='replace').strip()}\n{summary}")
    print(f"{len(examples)} examples, {len(plan_files)} plan files, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
