#!/usr/bin/env bash
# The VS Code extension's libraries and tools from the npm registry, as its package-lock.json pins them;
# installed again only when the lock file changed. No package's install script runs: none is needed.
# Installing takes an exclusive lock on the lock file; the tests that use node_modules hold a shared one
# while they run, so node_modules is never replaced under them.
set -euo pipefail
ext="$(cd "$(dirname "$0")/../editors/vscode" && pwd)"
want=$(sha256sum "$ext/package-lock.json" | cut -d' ' -f1)
exec 9<"$ext/package-lock.json"
flock 9
if [ "$(cat "$ext/node_modules/.lock-sha256" 2>/dev/null)" != "$want" ]; then
  echo "setup: npm ci in editors/vscode"
  (cd "$ext" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  echo "$want" >"$ext/node_modules/.lock-sha256"
fi
