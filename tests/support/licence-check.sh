#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming them, when a source file of the tree lacks its licence line.
# Usage: licence-check.sh SOURCE_DIR
cd "$1" || exit 2
missing=$(find . -path ./build -prune -o -path ./.git -prune -o -path ./fuzz/corpus -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' \
  -o -name CMakeLists.txt \) -print | sort | while read -r file; do
  grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' "$file" || echo "$file"
done)
if [ -n "$missing" ]; then
  echo "Without the SPDX licence line:"
  echo "$missing"
  exit 1
fi
