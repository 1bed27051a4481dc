#!/bin/sh
# A print queue for the end-to-end print test: a raw CUPS queue on a file: device, so that what
# the program sends (Qt hands CUPS a PDF) lands unchanged in a file that the test can read back.
#
#   cups_queue.sh up OUTPUT      start the CUPS scheduler if needed, add the queue "korvane-test"
#                                writing to OUTPUT (an absolute path) and make it the default
#   cups_queue.sh nodefault      delete the queue again, so that the system has no default queue
#   cups_queue.sh down           delete the queue and stop the scheduler if "up" started it
#
# Needs root (it edits the scheduler's configuration and adds a queue) and the CUPS server and
# client programs; it installs nothing. Exit status: 0 done, 77 cannot run here (not root, CUPS
# missing: the caller skips its test), 1 failed.
set -eu

queue=korvane-test
conf_dir=${CUPS_SERVERROOT:-/etc/cups}
state=/run/korvane-cups-queue.started

say() { echo "cups_queue: $*" >&2; }

need_tools() {
    if [ "$(id -u)" != 0 ]; then
        say "needs root"
        exit 77
    fi
    for tool in cupsd lpadmin lpstat; do
        if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
            say "$tool is not installed"
            exit 77
        fi
    done
    PATH=$PATH:/usr/sbin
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

# The scheduler refuses file: devices unless its file configuration allows them.
allow_file_devices() {
    files_conf=$conf_dir/cups-files.conf
    if grep -Eq '^[[:space:]]*FileDevice[[:space:]]+[Yy]es' "$files_conf"; then
        return 1
    fi
    sed -i '/^[[:space:]]*FileDevice[[:space:]]/d' "$files_conf"
    echo 'FileDevice Yes' >>"$files_conf"
    return 0
}

start_scheduler() {
    changed=0
    allow_file_devices && changed=1
    if scheduler_running; then
        if [ "$changed" = 1 ]; then
            # A running scheduler rereads its configuration on SIGHUP.
            kill -HUP "$(pidof -s cupsd)"
            sleep 1
        fi
    else
        mkdir -p /run/cups
        # In the foreground, put in the background here: so its process id is known for "down".
        cupsd -f >/dev/null 2>&1 &
        echo $! >"$state"
    fi
    wait_for_scheduler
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
    # The scheduler writes the file as its own user: start from an empty file it may write.
    rm -f "$output"
    : >"$output"
    chmod 666 "$output"
    # No model: a raw queue, which passes each job on without filtering.
    lpadmin -p "$queue" -E -v "file:$output"
    lpadmin -d "$queue"
    lpstat -d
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
        if [ -e "$state" ]; then
            kill -TERM "$(cat "$state")" 2>/dev/null || true
            rm -f "$state"
        fi
    fi
    ;;
*)
    say "usage: $0 up OUTPUT | nodefault | down"
    exit 1
    ;;
esac
