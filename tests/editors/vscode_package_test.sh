#!/usr/bin/env bash
# Builds the extension with scripts/package-vscode.sh and checks what the .vsix holds.
# usage: vscode_package_test.sh SOURCE_DIR OUT_DIR PROJECT_VERSION
set -euo pipefail
src=$1 out=$2 version=$3
rm -rf "$out"
vsix=$("$src/scripts/package-vscode.sh" "$out" | tail -n 1)
python3 "$(dirname "$0")/vscode_package_check.py" "$vsix" "$version" "$src/editors/vscode"
