#!/usr/bin/env bash
# Runs the extension's grammar tests (test/grammar/*.htm) with vscode-tmgrammar-test, over the HTML grammar
# VS Code uses, as the extension's package.json injects it.
# usage: vscode_grammar_test.sh EXTENSION_DIR
set -euo pipefail
cd "$1"
if [ ! -x node_modules/.bin/vscode-tmgrammar-test ]; then
  echo "$1/node_modules is missing: run scripts/setup.sh" >&2
  exit 1
fi
npm run --silent test:grammar
