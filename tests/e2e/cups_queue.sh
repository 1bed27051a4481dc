#!/bin/sh
# A print queue for the end-to-end print test: a CUPS queue on a file: device that writes what
# the program sends (Qt hands CUPS a PDF) unchanged into a file the test can read back.
#
#   cups_queue.sh up OUTPUT    start the CUPS scheduler if it is not running, allow file:
#                              devices, add the queue "korvane-test" writing to OUTPUT (an
#                              absolute path) and make it the system's default queue
#   cups_queue.sh wait [SECS]  wait until the queue has finished a job and holds no unfinished
#                              one (default 30 s)
#   cups_queue.sh nodefault    delete the queue, so that the system has no default queue
#   cups_queue.sh down         delete the queue and leave CUPS as "up" found it: the file:
#                              permission taken back, the earlier default queue restored, and a
#                              scheduler that "up" started stopped, with the files it wrote put
#                              back as they were
#
# Needs root (it edits the scheduler's configuration) and the CUPS server and client programs;
# it installs nothing. Exit status: 0 done, 77 cannot run here (not root, CUPS missing: the
# caller skips its test), 1 failed. "down" may run any number of times, also after an "up" that
# was cut short: what it restores was saved by the first "up" and is kept until a "down".
#
# Why not a raw queue: the scheduler starts no process at all for a job on a raw queue with a
# file: device (the device file is opened only as the output of a filter), so the file stays
# empty. The queue gets a small driver description instead whose only filter is CUPS's own
# pass-through filter gziptoany: the PDF reaches the file byte for byte. The description also
# gives the queue one resolution (600 dpi) and A4 paper, with the whole sheet printable. Qt
# keeps its own margins inside that; a test finds the printable area's corner from the page
# layout Qt gives the queue, and the title's first word, whose left edge is at device x = 1,
# confirms it.
set -eu

queue=korvane-test
conf_dir=${CUPS_SERVERROOT:-/etc/cups}
cache_dir=${CUPS_CACHEDIR:-/var/cache/cups}
files_conf=$conf_dir/cups-files.conf
state_dir=/run/korvane-cups-queue
marker='# added for the korvane-test print queue'

# Always the local scheduler, whatever the caller's environment names.
unset CUPS_SERVER PRINTER LPDEST

say() { echo "cups_queue: $*" >&2; }

need_tools() {
    if [ "$(id -u)" != 0 ]; then
        say "needs root"
        exit 77
    fi
    PATH=$PATH:/usr/sbin
    for tool in cupsd lpadmin lpstat; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            say "$tool is not installed"
            exit 77
        fi
    done
    if [ ! -x /usr/lib/cups/filter/gziptoany ]; then
        say "the CUPS filter gziptoany is missing"
        exit 77
    fi
}

scheduler_running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

wait_for_scheduler() {
    tries=0
    until scheduler_running; do
        tries=$((tries + 1))
        if [ "$tries" -gt 50 ]; then
            say "the scheduler did not come up"
            exit 1
        fi
        sleep 0.2
    done
}

# The system's default queue, or nothing.
default_queue() {
    lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p'
}

# The files a scheduler writes while it runs, besides its logs: its queues, classes,
# subscriptions and job numbers, and the caches of the test queue.
scheduler_files() {
    for name in printers.conf classes.conf subscriptions.conf; do
        echo "$conf_dir/$name"
        echo "$conf_dir/$name.O"
    done
    echo "$cache_dir/job.cache"
    echo "$cache_dir/job.cache.O"
    echo "$cache_dir/remote.cache"
    echo "$cache_dir/$queue.strings"
    echo "$cache_dir/$queue.data"
    echo "$conf_dir/ppd/$queue.ppd"
}

# Before a scheduler of ours first starts: a copy of each of its files that exists, with owner
# and mode, and a note of each that does not. A copy kept from an earlier "up" stays.
save_scheduler_files() {
    if [ -e "$state_dir/saved/done" ]; then
        return
    fi
    rm -rf "$state_dir/saved"
    mkdir -p "$state_dir/saved"
    scheduler_files | while read -r file; do
        copy=$state_dir/saved/$(echo "$file" | tr / _)
        if [ -e "$file" ]; then
            cp -p "$file" "$copy"
        else
            : >"$copy.absent"
        fi
    done
    : >"$state_dir/saved/done"
}

restore_scheduler_files() {
    if [ ! -e "$state_dir/saved/done" ]; then
        return
    fi
    scheduler_files | while read -r file; do
        copy=$state_dir/saved/$(echo "$file" | tr / _)
        if [ -e "$copy" ]; then
            cp -p "$copy" "$file"
        elif [ -e "$copy.absent" ]; then
            rm -f "$file"
        fi
    done
    rm -rf "$state_dir/saved"
}

# The scheduler refuses file: devices unless its file configuration allows them. Returns 0 when
# the configuration was changed.
allow_file_devices() {
    if grep -Eq '^[[:space:]]*FileDevice[[:space:]]+[Yy]es' "$files_conf"; then
        return 1
    fi
    mkdir -p "$state_dir"
    cp -p "$files_conf" "$state_dir/cups-files.conf.before"
    sed -i '/^[[:space:]]*FileDevice[[:space:]]/d' "$files_conf"
    printf '%s\nFileDevice Yes\n' "$marker" >>"$files_conf"
    return 0
}

# The process id of the scheduler "up" started, when it still runs (a process that has ended
# but is not yet reaped counts as ended).
own_scheduler() {
    [ -e "$state_dir/cupsd.pid" ] || return 1
    pid=$(cat "$state_dir/cupsd.pid")
    [ -r "/proc/$pid/stat" ] || return 1
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = cupsd ] || return 1
    [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ] || return 1
    echo "$pid"
}

start_scheduler() {
    changed=0
    if allow_file_devices; then
        changed=1
    fi
    if scheduler_running; then
        if [ "$changed" = 1 ]; then
            # A running scheduler rereads its configuration on SIGHUP.
            kill -HUP "$(pidof -s cupsd)"
            sleep 1
        fi
    else
        mkdir -p /run/cups "$state_dir"
        save_scheduler_files
        # In the foreground, sent to the background here: so its process id is known for "down".
        cupsd -f </dev/null >/dev/null 2>&1 &
        echo $! >"$state_dir/cupsd.pid"
    fi
    wait_for_scheduler
}

stop_own_scheduler() {
    if ! pid=$(own_scheduler); then
        rm -f "$state_dir/cupsd.pid"
        return
    fi
    kill -TERM "$pid" 2>/dev/null || true
    tries=0
    while own_scheduler >/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" = 50 ]; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
        if [ "$tries" -gt 100 ]; then
            say "the scheduler (process $pid) does not stop"
            exit 1
        fi
        sleep 0.1
    done
    rm -f "$state_dir/cupsd.pid"
}

write_description() {
    cat >"$1" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KORVTEST.PPD"
*Manufacturer: "Korvane"
*Product: "(Korvane test queue)"
*ModelName: "Korvane test queue"
*ShortNickName: "Korvane test queue"
*NickName: "Korvane test queue, PDF to a file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A3/A3: "<</PageSize[842 1191]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A3/A3: "0 0 842 1191"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A3/A3: "842 1191"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 600dpi
*Resolution 600dpi/600 dpi: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
PPD
}

delete_queue() {
    if lpstat -p "$queue" >/dev/null 2>&1; then
        # Deleting a queue also cancels and purges its jobs.
        lpadmin -x "$queue"
    fi
}

case "${1:-}" in
up)
    output=${2:-}
    case "$output" in
    /*) ;;
    *)
        say "usage: $0 up /absolute/output/file"
        exit 1
        ;;
    esac
    need_tools
    mkdir -p "$state_dir"
    if scheduler_running && [ ! -e "$state_dir/default.before" ]; then
        earlier=$(default_queue)
        if [ -n "$earlier" ] && [ "$earlier" != "$queue" ]; then
            echo "$earlier" >"$state_dir/default.before"
        fi
    fi
    start_scheduler
    delete_queue
    # The scheduler creates the file itself (mode 0600, owned by root) and truncates it for
    # every job; start without one so that an old page cannot pass for a new one.
    mkdir -p "$(dirname "$output")"
    rm -f "$output"
    description=$(mktemp)
    write_description "$description"
    # CUPS warns that printer drivers are deprecated; the queue works all the same. Not shared:
    # the queue is for this machine's tests only.
    lpadmin -p "$queue" -E -v "file:$output" -P "$description" \
        -o printer-is-shared=false 2>/dev/null
    rm -f "$description"
    lpadmin -d "$queue"
    lpstat -d
    ;;
wait)
    need_tools
    limit=${2:-30}
    waited=0
    while [ -z "$(lpstat -W completed -o "$queue" 2>/dev/null)" ] ||
        [ -n "$(lpstat -o "$queue" 2>/dev/null)" ]; do
        waited=$((waited + 1))
        if [ "$waited" -gt $((limit * 5)) ]; then
            say "no finished job after $limit s; the queue says:"
            lpstat -l -p "$queue" -o "$queue" >&2 || true
            exit 1
        fi
        sleep 0.2
    done
    ;;
nodefault)
    need_tools
    if scheduler_running; then
        delete_queue
    fi
    ;;
down)
    need_tools
    if scheduler_running; then
        delete_queue
        if [ -e "$state_dir/default.before" ]; then
            earlier=$(cat "$state_dir/default.before")
            if lpstat -p "$earlier" >/dev/null 2>&1; then
                lpadmin -d "$earlier"
            fi
        fi
    fi
    rm -f "$state_dir/default.before"
    if grep -qxF "$marker" "$files_conf"; then
        if [ -e "$state_dir/cups-files.conf.before" ]; then
            cp -p "$state_dir/cups-files.conf.before" "$files_conf"
        else
            # The copy went with /run (a restart since "up"): take out the two lines "up" added.
            sed -i "/^$marker\$/{N;d;}" "$files_conf"
        fi
        if scheduler_running && ! own_scheduler >/dev/null; then
            kill -HUP "$(pidof -s cupsd)"
        fi
    fi
    rm -f "$state_dir/cups-files.conf.before"
    stop_own_scheduler
    # Only once our scheduler has ended: a running one would write its files again.
    if ! scheduler_running; then
        restore_scheduler_files
    fi
    rmdir "$state_dir" 2>/dev/null || true
    ;;
*)
    say "usage: $0 up OUTPUT | wait [SECS] | nodefault | down"
    exit 1
    ;;
esac
