#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test program with a fixture home and XDG folders of its own, so no
# test ever reads or writes the real user's files, and tests running side by
# side share none. Usage: isolated-env.sh BASE PROGRAM [ARGS]
# The home and the temporary folder hold a blank and a letter beyond ASCII,
# as "~/Quake Tools/" may, so every path a test makes carries both.
base=$1
shift
mkdir -p "$base"
home=$(mktemp -d "$base/home é.XXXXXX") || exit 1
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime" "$home/tmp é"
chmod 700 "$home/runtime"
export HOME="$home"
export TMPDIR="$home/tmp é"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
export QT_QPA_PLATFORM=offscreen
# Read only by the sanitizer build; programs the tests start inherit it.
export LSAN_OPTIONS="suppressions='$(dirname "$0")/lsan.supp':print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# No test reaches the user's session bus: a test that needs one starts its own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/runtime/no-bus"
"$@"
status=$?
rm -rf "$home"
exit $status
