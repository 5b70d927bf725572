#!/usr/bin/env bash
# Makes the application's two sound effects (our own, from sine tones) as 16-bit mono WAV files
# in resources/sounds. Run again only to change them; the files are committed.
set -euo pipefail
cd "$(dirname "$0")/../resources/sounds"
# A short rising pair of tones when recording starts.
sox -n -r 22050 -c 1 -b 16 recording.wav synth 0.07 sine 660 synth 0.07 sine 880 : synth 0.09 sine 990 \
  fade q 0.005 0.16 0.03 gain -8
# A short falling pair when the text is ready.
sox -n -r 22050 -c 1 -b 16 recording-complete.wav synth 0.08 sine 880 : synth 0.12 sine 587 \
  fade q 0.005 0.2 0.05 gain -8
