#!/bin/sh
# Starts a private cupsd for the printing tests, in its own folder, and sets up
# the queues the tests expect. Usage: start-cupsd.sh STATE_DIR
# The tests reach it with CUPS_SERVER=STATE_DIR/cups.sock,
# CUPS_SERVERROOT=STATE_DIR/etc (where the tools find the queues' PPDs) and
# HOME=STATE_DIR (lpoptions keeps the options it sets under HOME/.cups).
set -eu

state=$1
here=$(cd "$(dirname "$0")" && pwd)

# A cupsd left by an earlier, interrupted run goes first.
"$here/stop-cupsd.sh" "$state" || true
rm -rf "$state"
mkdir -p "$state"
state=$(cd "$state" && pwd)
mkdir -p "$state/etc/ppd" "$state/spool/tmp" "$state/cache" "$state/state" "$state/log" "$state/out"
# Filters and backends run as the unprivileged lp user and write into the
# spool and output folders.
chmod 0755 "$state" "$state/etc"
chmod 0777 "$state/out"
chmod 1777 "$state/spool/tmp"
chmod 0710 "$state/spool"
chgrp lp "$state/spool" 2>/dev/null || true

socket="$state/cups.sock"

cat > "$state/etc/cupsd.conf" <<CONF
LogLevel warn
Listen $socket
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

cat > "$state/etc/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $state/etc
RequestRoot $state/spool
TempDir $state/spool/tmp
CacheDir $state/cache
StateDir $state/state
ErrorLog $state/log/error_log
AccessLog $state/log/access_log
PageLog $state/log/page_log
Sandboxing Relaxed
CONF

cupsd -f -c "$state/etc/cupsd.conf" -s "$state/etc/cups-files.conf" > "$state/log/cupsd.out" 2>&1 &
echo $! > "$state/cupsd.pid"

i=0
while [ ! -S "$socket" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$(cat "$state/cupsd.pid")" 2>/dev/null; then
    echo "cupsd did not start:" >&2
    cat "$state/log/cupsd.out" "$state/log/error_log" >&2 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done

export CUPS_SERVER="$socket" CUPS_SERVERROOT="$state/etc" HOME="$state"

# file-backed: the file it writes is exactly the PDF that was sent (a queue
# without any filter would complete its jobs without writing anything)
lpadmin -p VnRaw -E -v "file://$state/out/raw.pdf" -P "$here/pass-through.ppd"
# label printer with custom sizes and media tracking; one queue is only read,
# the other one has its options changed by the tests
lpadmin -p VnLabel -E -v "file://$state/out/label.out" -P "$here/label-printer.ppd"
lpadmin -p VnLabelSet -E -v "file://$state/out/label-set.out" -P "$here/label-printer.ppd"
# the usual virtual PDF printer; listed, never printed to
if [ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]; then
  lpadmin -p VnCupsPdf -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
fi
# a queue that is switched off
lpadmin -p VnOff -v "file://$state/out/off.out" -P "$here/pass-through.ppd"
cupsdisable VnOff
# a paused queue that still takes jobs, and a running one closed to new jobs
lpadmin -p VnPaused -E -v "file://$state/out/paused.out" -P "$here/pass-through.ppd"
cupsdisable VnPaused
lpadmin -p VnRefusing -E -v "file://$state/out/refusing.out" -P "$here/pass-through.ppd"
cupsreject VnRefusing
lpadmin -d VnRaw
