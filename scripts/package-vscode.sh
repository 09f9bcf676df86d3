#!/usr/bin/env bash
# Builds the VS Code extension (editors/vscode) into a .vsix with the packages its lock file pins.
# usage: scripts/package-vscode.sh [OUT_DIR]   (default build-package/); prints the path of the .vsix
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
out=$(realpath -m "${1:-build-package}")
mkdir -p "$out"
cd editors/vscode
version=$(node -p "require('./package.json').version")
vsix="$out/tavrin-dedecms-$version.vsix"
# The client is bundled into dist/extension.js (vscode:prepublish), so no node_modules go in; the
# extension has no licence file or repository address of its own to show.
node_modules/.bin/vsce package --no-dependencies --skip-license --allow-missing-repository --out "$vsix" >/dev/null
echo "$vsix"
