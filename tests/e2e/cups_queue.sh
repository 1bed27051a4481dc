#!/bin/sh
# A print queue for the end-to-end print test: a CUPS queue on a file: device that writes what
# the program sends (Qt hands CUPS a PDF) unchanged into a file the test can read back.
#
#   cups_queue.sh up OUTPUT    start the CUPS scheduler if it is not running, allow file:
#                              devices, add the queue "korvane-test" writing to OUTPUT (an
#                              absolute path) and make it the system's default queue
#   cups_queue.sh wait [SECS]  wait until the queue has no unfinished job (default 30 s)
#   cups_queue.sh nodefault    delete the queue, so that the system has no default queue
#   cups_queue.sh down         delete the queue, take back the file: permission, and stop the
#                              scheduler if "up" started it
#
# Needs root (it edits the scheduler's configuration) and the CUPS server and client programs;
# it installs nothing. Exit status: 0 done, 77 cannot run here (not root, CUPS missing: the
# caller skips its test), 1 failed.
#
# Why not a raw queue: the scheduler starts no process at all for a job on a raw queue with a
# file: device (the device file is opened only as the output of a filter), so the file stays
# empty. The queue gets a small driver description instead whose only filter is CUPS's own
# pass-through filter gziptoany: the PDF reaches the file byte for byte. The description also
# gives the queue one resolution (600 dpi) and A4 paper.
set -eu

queue=korvane-test
conf_dir=${CUPS_SERVERROOT:-/etc/cups}
files_conf=$conf_dir/cups-files.conf
state_dir=/run/korvane-cups-queue
marker='# added for the korvane-test print queue'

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

# The scheduler refuses file: devices unless its file configuration allows them. Returns 0 when
# the configuration was changed.
allow_file_devices() {
    if grep -Eq '^[[:space:]]*FileDevice[[:space:]]+[Yy]es' "$files_conf"; then
        return 1
    fi
    mkdir -p "$state_dir"
    cp "$files_conf" "$state_dir/cups-files.conf.before"
    sed -i '/^[[:space:]]*FileDevice[[:space:]]/d' "$files_conf"
    printf '%s\nFileDevice Yes\n' "$marker" >>"$files_conf"
    return 0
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
        # In the foreground, sent to the background here: so its process id is known for "down".
        cupsd -f >/dev/null 2>&1 &
        echo $! >"$state_dir/cupsd.pid"
    fi
    wait_for_scheduler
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
    start_scheduler
    delete_queue
    # The scheduler creates the file itself (mode 0600, owned by root) and truncates it for
    # every job; start without one so that an old page cannot pass for a new one.
    mkdir -p "$(dirname "$output")"
    rm -f "$output"
    description=$(mktemp)
    write_description "$description"
    # CUPS warns that printer drivers are deprecated; the queue works all the same.
    lpadmin -p "$queue" -E -v "file:$output" -P "$description" 2>/dev/null
    rm -f "$description"
    lpadmin -d "$queue"
    lpstat -d
    ;;
wait)
    need_tools
    limit=${2:-30}
    waited=0
    while [ -n "$(lpstat -o "$queue" 2>/dev/null)" ]; do
        waited=$((waited + 1))
        if [ "$waited" -gt $((limit * 5)) ]; then
            say "a job is still unfinished after $limit s"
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
    fi
    if grep -qxF "$marker" "$files_conf" && [ -e "$state_dir/cups-files.conf.before" ]; then
        cp "$state_dir/cups-files.conf.before" "$files_conf"
        rm -f "$state_dir/cups-files.conf.before"
        if scheduler_running && [ ! -e "$state_dir/cupsd.pid" ]; then
            kill -HUP "$(pidof -s cupsd)"
        fi
    fi
    if [ -e "$state_dir/cupsd.pid" ]; then
        kill -TERM "$(cat "$state_dir/cupsd.pid")" 2>/dev/null || true
        rm -f "$state_dir/cupsd.pid"
    fi
    ;;
*)
    say "usage: $0 up OUTPUT | wait [SECS] | nodefault | down"
    exit 1
    ;;
esac
