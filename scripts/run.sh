#!/usr/bin/env bash
# Sets up, builds and starts harrowfeld. Without a display the program runs
# offscreen by itself.
#
# The scanner: an Emulator.ini beside the program or one named by
# HARROWFELD_EMULATOR is used as it stands. Without either, and without a
# real scanner on a SCSI generic device, a default Emulator.ini with one
# emulated scanner of model 62 (QV-8150) is written beside the program, its
# state kept in scanner1.state there, so that the main window opens
# connected to it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh

# A real scanner: a SCSI generic device of peripheral type 6 (scanner), the
# only type the program lists (a processor, type 3, is not taken for one).
real_scanner_present() {
  local type
  for type in /sys/class/scsi_generic/sg*/device/type; do
    [ -r "$type" ] || continue
    case "$(cat "$type")" in 6) return 0 ;; esac
  done
  return 1
}

program_dir=build/bin
if [ -z "${HARROWFELD_EMULATOR:-}" ] && [ ! -e "$program_dir/Emulator.ini" ] && ! real_scanner_present; then
  cat > "$program_dir/Emulator.ini" <<'INI'
; Written by scripts/run.sh: one emulated scanner, since no real one was found.
; Edit it to try another model (README: "Attaching an emulated scanner"),
; or delete it to let run.sh write it again.
[Scanner1]
Model=62
StateFile=scanner1.state
INI
  echo "run.sh: no scanner found; emulating model 62 ($program_dir/Emulator.ini)" >&2
fi

# Qt keeps its runtime files (and the program its single-instance socket) in
# XDG_RUNTIME_DIR, which a login session sets. Without one (as root, over
# ssh, in a container) the run gets a folder of its own: the same for every
# run of this user, so that a second start finds the first, and private to
# the user (mode 0700), as the runtime folder must be.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/harrowfeld-runtime-$(id -u)"
  mkdir -p -m 0700 "$runtime"
  # A folder someone else made there, or a link, is not taken.
  if [ -L "$runtime" ] || [ "$(stat -c %u "$runtime")" != "$(id -u)" ]; then
    echo "run.sh: $runtime is not this user's own folder; remove it or set XDG_RUNTIME_DIR" >&2
    exit 1
  fi
  chmod 0700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi
exec "$program_dir/harrowfeld" "$@"
