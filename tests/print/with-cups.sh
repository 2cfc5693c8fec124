#!/usr/bin/env bash
# Runs a command with a private CUPS server whose only queue, "PDF" (cups-pdf),
# is the default printer. Meant to run inside tests/fixtures/sandbox.sh, whose
# mount and network namespaces keep the server, its socket and the cups-pdf
# configuration bind-mounted here private to the test.
#
# Every job's PDF lands in $MORVANE_PDF_DIR as <title>-job_<id>.pdf. Once CUPS
# reports the job completed and pdfinfo reads the file, this script (not the
# queue) writes its text (.pdf.txt, pdftotext -layout), fonts (.pdf.fonts), page
# count (.pdf.info) and first page as a picture (.pdf.page1.ppm) beside it, then
# a .pdf.done marker.
#
# The cups-pdf backend stays inside the AppArmor profile Debian enforces for it
# (/etc/apparmor.d/usr.sbin.cupsd): it reads only /etc/cups/cups-pdf.conf (our
# file bind-mounted there), runs only gs, and writes only below /tmp (its
# user-tmp abstraction: files it owns). It runs no script of ours.
set -euo pipefail
if [[ ${MORVANE_SANDBOX:-} != 1 ]]; then
    echo "with-cups.sh: run inside tests/fixtures/sandbox.sh" >&2
    exit 2
fi
for tool in cupsd lpadmin lpstat pdftotext pdfinfo pdffonts pdftoppm /usr/lib/cups/backend/cups-pdf; do
    command -v "$tool" >/dev/null || { echo "with-cups.sh: $tool is missing (scripts/setup-debian.sh)" >&2; exit 2; }
done

# Filters run as the unprivileged CUPS user, who must reach the spool.
root=$(mktemp -d /tmp/morvane-cups.XXXXXX)
chmod 755 "$root"
cupsd_pid=
watch_pid=
mounted=
cleanup() {
    local rc=$?
    set +e
    if [[ -n $watch_pid ]]; then kill "$watch_pid"; wait "$watch_pid"; fi
    if [[ -n $cupsd_pid ]]; then kill "$cupsd_pid"; wait "$cupsd_pid"; fi
    [[ -n $mounted ]] && umount /etc/cups/cups-pdf.conf
    if [[ $rc -ne 0 ]]; then
        echo "---- cupsd error_log" >&2
        tail -n 40 "$root/log/error_log" >&2 2>/dev/null
        echo "---- cups-pdf log" >&2
        tail -n 20 "$root/log/cups-pdf"*_log >&2 2>/dev/null
    fi
    rm -rf "$root"
    exit $rc
}
trap cleanup EXIT INT TERM

mkdir -p "$root"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,pdf,pdfspool,gstmp}
chmod 1777 "$root/spool/tmp" "$root/gstmp"
chmod 777 "$root/pdf"

cat >"$root/etc/cups-files.conf" <<EOF
ServerRoot $root/etc
RequestRoot $root/spool
TempDir $root/spool/tmp
CacheDir $root/cache
StateDir $root/state
ErrorLog $root/log/error_log
AccessLog $root/log/access_log
PageLog $root/log/page_log
SystemGroup root
Printcap $root/printcap
EOF
cat >"$root/etc/cupsd.conf" <<EOF
Listen $root/cups.sock
LogLevel info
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
EOF

cat >"$root/cups-pdf.conf" <<EOF
Out $root/pdf
AnonDirName $root/pdf
Spool $root/pdfspool
Log $root/log
GSTmp $root/gstmp
Grp root
UserUMask 0022
LowerCase 0
Label 2
EOF
mount --bind "$root/cups-pdf.conf" /etc/cups/cups-pdf.conf
mounted=1

/usr/sbin/cupsd -f -c "$root/etc/cupsd.conf" -s "$root/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 100); do
    [[ -S $root/cups.sock ]] && break
    sleep 0.1
done
export CUPS_SERVER=$root/cups.sock
lpadmin -p PDF -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd -E 2>/dev/null
lpadmin -d PDF
lpstat -d >&2

# Reads back each PDF once CUPS reports its job completed (cups-pdf has then
# closed it) and pdfinfo reads it; one that does not read is said once.
read_back() {
    set +e
    local pdf id completed
    while :; do
        completed=
        for pdf in "$root"/pdf/*-job_*.pdf; do
            [[ -f $pdf && ! -e $pdf.done && ! -e $pdf.bad ]] || continue
            id=${pdf##*-job_}
            id=${id%.pdf}
            [[ -n $completed ]] || completed=" $(lpstat -W completed -o PDF 2>/dev/null |
                                             sed -n 's/^PDF-\([0-9]*\) .*/\1/p' | tr '\n' ' ')"
            [[ $completed == *" $id "* ]] || continue
            if ! pdfinfo "$pdf" >"$pdf.info" 2>&1; then
                echo "with-cups.sh: job $id completed, but its PDF does not read:" >&2
                cat "$pdf.info" >&2
                : >"$pdf.bad"
                continue
            fi
            pdftotext -layout "$pdf" "$pdf.txt"
            pdffonts "$pdf" >"$pdf.fonts" 2>&1
            pdftoppm -r 50 -f 1 -l 1 -singlefile "$pdf" "$pdf.page1"
            : >"$pdf.done"
        done
        sleep 0.2
    done
}
read_back &
watch_pid=$!

export MORVANE_PDF_DIR=$root/pdf
"$@"
