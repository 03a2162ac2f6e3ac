"""hensai-cli's outputs for a table of cases against a file that records
them: each as "=== NAME SIZE", a line, the bytes (the exit status, then
standard output and standard error) and a line end.

    TEST.py HENSAI_CLI GOLDEN          compares
    TEST.py HENSAI_CLI GOLDEN --write  records what HENSAI_CLI writes
"""
import subprocess
import sys

ENV = {"LC_ALL": "C"}


def run(cli, arguments):
    result = subprocess.run([cli] + arguments, capture_output=True, env=ENV)
    return f"exit {result.returncode}\n".encode() + result.stdout + result.stderr


def compare(cases, outputs):
    """Each case's terms with each output's options; the failures, or exits once recorded with --write."""
    cli, golden = sys.argv[1], sys.argv[2]
    made = {f"{case} / {output}": run(cli, terms.split() + options)
            for case, terms in cases.items() for output, options in outputs.items()}
    if sys.argv[3:] == ["--write"]:
        with open(golden, "wb") as file:
            for name, output in made.items():
                file.write(f"=== {name} {len(output)}\n".encode() + output + b"\n")
        sys.exit(0)

    recorded = {}
    with open(golden, "rb") as file:
        data = file.read()
    at = 0
    while at < len(data):
        end = data.index(b"\n", at)
        name, size = data[at + 4:end].decode().rsplit(" ", 1)
        recorded[name] = data[end + 1:end + 1 + int(size)]
        at = end + 1 + int(size) + 1

    failures = [f"{name}: not as recorded" for name, output in made.items() if recorded.get(name) != output]
    failures += [f"{name}: recorded, not made" for name in recorded.keys() - made.keys()]
    return failures
