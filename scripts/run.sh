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

# The runtime folder (the single-instance socket, the locks) is left to the
# program: it chooses it by one rule for every start of a user, so that this
# window and one started any other way (a cron report, a desktop entry) find
# each other.
exec "$program_dir/harrowfeld" "$@"
