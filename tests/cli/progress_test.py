#!/usr/bin/env python3
"""hensai-cli's progress line: on standard error when it is a terminal (a
pseudo-terminal here) and the output does not stream to a terminal or a
pipe meanwhile; cleared at the end, and nothing on a pipe or a file.

Each run is stopped soon after it starts and continued after the half second
the program stays quiet for, so that what it shows hangs little on the
machine's speed.

    progress_test.py HENSAI_CLI
"""
import os
import pty
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

CLI = os.path.abspath(sys.argv[1])
ROWS = "10000000"
SUMMARY = ["--method", "equal", "--payments", ROWS, "--summary"]
PROGRESS = re.compile(rb"\r([0-9,]+) / 10,000,000 \xe8\xa1\x8c \((\d+) %\)\x1b\[K")
CLEAR = b"\r\x1b[K"


def run(arguments, stderr="terminal", stdout="file", folder=".", whole=True):
    """Exit status, standard output and standard error of a run held still
    past the quiet half second (not whole: ended a moment after); each
    stream a "terminal", a "pipe" or a "file". A terminal turns LF into CR LF."""
    ends = {}
    readers = {}
    for name, kind in (("stdout", stdout), ("stderr", stderr)):
        if kind == "terminal":
            master, slave = pty.openpty()
            ends[name], readers[name] = slave, master
        elif kind == "pipe":
            readers[name], ends[name] = os.pipe()
        else:
            file = tempfile.TemporaryFile(dir=folder)
            ends[name], readers[name] = file, file
    process = subprocess.Popen([CLI] + arguments, stdin=subprocess.DEVNULL, stdout=ends["stdout"],
                               stderr=ends["stderr"], env={"LC_ALL": "C"}, cwd=folder)
    time.sleep(0.02)
    process.send_signal(signal.SIGSTOP)
    time.sleep(0.6)
    for name in ends:
        if isinstance(ends[name], int):
            os.close(ends[name])
    process.send_signal(signal.SIGCONT)
    if not whole:
        time.sleep(0.2)
        process.kill()
    read = {}

    def drain(name):
        chunks = []
        while True:
            try:
                chunk = os.read(readers[name], 1 << 20)
            except OSError:  # a terminal whose other end has closed
                chunk = b""
            if not chunk:
                break
            chunks.append(chunk)
        os.close(readers[name])
        read[name] = b"".join(chunks)

    threads = [threading.Thread(target=drain, args=(name,)) for name in readers if isinstance(readers[name], int)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    status = process.wait()
    for name, reader in readers.items():
        if not isinstance(reader, int):
            reader.seek(0)
            read[name] = reader.read()
    return status, read["stdout"], read["stderr"]


failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


def expect_progress(name, stderr):
    shown = PROGRESS.findall(stderr)
    expect(shown, f"{name}: no progress line on the terminal: {stderr[:200]!r}")
    counts = [int(done.replace(b",", b"")) for done, _ in shown]
    expect(counts == sorted(counts) and all(0 <= count <= 10_000_000 for count in counts),
           f"{name}: rows done not rising within the whole: {counts}")
    expect(all(int(percent) == int(done.replace(b",", b"")) * 100 // 10_000_000 for done, percent in shown),
           f"{name}: a percentage that is not the rows done of all: {shown}")
    expect(stderr.endswith(CLEAR), f"{name}: the line is not cleared at the end: {stderr[-60:]!r}")


plain_status, plain_summary, plain_err = run(SUMMARY, stderr="file")
expect(plain_status == 0 and plain_err == b"", f"summary to a file: {plain_status} {plain_err!r}")

# Standard error a terminal: the summary's work shows, and the summary that
# follows it is the same.
status, out, err = run(SUMMARY)
expect(status == 0, f"summary: exit {status}")
expect(out == plain_summary, "summary: the output changed with a terminal on standard error")
expect_progress("summary", err)
# The line goes before the summary reaches the same terminal.
status, out, err = run(SUMMARY, stdout="terminal")
expect(out.replace(b"\r\n", b"\n") == plain_summary, "summary to the terminal: output changed")
expect_progress("summary to the terminal", err)

with tempfile.TemporaryDirectory() as folder:
    for name, arguments in (("listing to -o", ["--method", "equal", "--payments", ROWS, "-o", "loan.txt"]),
                            ("yearly table to -o", ["--method", "equal", "--payments", ROWS, "--yearly", "-o",
                                                    "years.txt"])):
        status, out, err = run(arguments, folder=folder)
        expect(status == 0 and out == b"", f"{name}: exit {status}, output {out[:100]!r}")
        expect_progress(name, err)
    expect(sorted(os.listdir(folder)) == ["loan.txt", "years.txt"], f"files left: {sorted(os.listdir(folder))}")

    # Nothing on a pipe or a file, and nothing while the output streams to
    # the terminal or into a pipe (a pager).
    longer = ["--method", "equal", "--payments", "2147483647"]
    quiet = (("summary, standard error a file", longer + ["--summary"], dict(stderr="file")),
             ("summary, standard error a pipe", longer + ["--summary"], dict(stderr="pipe")),
             ("listing into a pipe", longer, dict(stdout="pipe")),
             ("yearly table to the terminal", longer + ["--yearly"], dict(stdout="terminal")))
    for name, arguments, where in quiet:
        status, out, err = run(arguments, folder=folder, whole=False, **where)
        expect(err == b"", f"{name}: standard error {err[:200]!r}")

# A failure part-way (the rate change's payment overflows, 6,000,000 rows
# in): the line is cleared before the message.
failing = ["--method", "level", "--rate", "0.00001", "--payments", ROWS, "--rate-change", "502005/8:5", "--summary"]
status, out, err = run(failing)
expect(status == 1, f"failure: exit {status}")
expect(re.search(rb"\r[0-9,]+ / [0-9,]+ \xe8\xa1\x8c", err) is not None, f"failure: no progress before it: {err[:200]!r}")
expect(err.endswith(CLEAR + "hensai-cli: 金利変更 502005/8: 浮動小数点数のオーバーフロー.\r\n".encode()),
       f"failure: the message does not start on a cleared line: {err[-80:]!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"progress: {'ok' if not failures else f'{len(failures)} failures'}")
sys.exit(1 if failures else 0)
