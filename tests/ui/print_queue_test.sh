#!/usr/bin/env bash
# A real print queue: CUPS, started here, with a PDF printer whose device is
# a file, and a job sent to it through Qt's printing; the PDF the queue made
# is read back. The queue keeps the job a PDF (pdftopdf, as driverless
# printers take it): a PostScript step would turn the embedded fonts into
# glyphs with no text behind them, and the rows could not be read back.
#   print_queue_test.sh PRINT_TEST
set -euo pipefail
print_test=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "print_queue: starting CUPS takes root; skipped"
  exit 0
fi
for needed in cupsd lpadmin lpstat pdftotext; do
  command -v "$needed" >/dev/null || { echo "FAIL: $needed is missing (make test installs it)" >&2; exit 1; }
done
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[ -f "$ppd" ] || { echo "FAIL: no $ppd (cups-filters)" >&2; exit 1; }

work=$(mktemp -d)
output=$work/out
mkdir -p "$output" "$work/spool" "$work/cache" "$work/log" "$work/run" "$work/ppd"
# A CUPS of our own, on a socket of our own, so the machine's is left alone.
cat >"$work/cupsd.conf" <<CONF
Listen $work/run/cups.sock
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
# cupsd runs its filters as a user of its own, never root.
chmod 755 "$work"
chmod 777 "$output"
cat >"$work/cups-files.conf" <<CONF
User lp
Group lp
ServerRoot $work
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/run
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
FileDevice Yes
CONF
cupsd_pid=
cleanup() {
  # cupsd writes into its folders until it has gone: only then are they removed.
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  [ -n "${KEEP_PRINT_QUEUE_OUTPUT:-}" ] && cp -r "$output" "$KEEP_PRINT_QUEUE_OUTPUT"
  rm -rf "$work"
}
trap cleanup EXIT

cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$work/run/cups.sock
for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.2; done
lpadmin -p HensaiPDF -E -v "file://$output/job.pdf" -P "$ppd"
lpstat -p HensaiPDF

HENSAI_TEST_PRINTER=HensaiPDF HENSAI_TEST_PRINTER_OUTPUT=$output QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
  "$print_test" aStoppedJobSendsNothing aJobSentToACupsQueue || { cat "$work/log/error_log" >&2 || true; exit 1; }
echo "print_queue: ok"
