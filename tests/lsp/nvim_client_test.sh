#!/usr/bin/env bash
# Runs nvim_client.lua in Debian's Neovim against tavrin-cli lsp, on a small site laid out here.
# usage: nvim_client_test.sh PATH/TO/tavrin-cli
set -euo pipefail
cli=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v nvim > /dev/null || { echo "nvim is missing (scripts/setup.sh installs neovim)" >&2; exit 1; }
site=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-nvim-XXXXXX")
trap 'rm -rf "$site"' EXIT
mkdir -p "$site/templets/default"
printf '<header>{dede:global.cfg_webname/}</header>\n' > "$site/templets/default/head.htm"
cat > "$site/templets/default/index.htm" <<'HTM'
{dede:include filename='head.htm'/}
<ul>{dede:arclist row='5' tittlelen='20'}<li>[field:title/]</li>{/dede:arclist}</ul>
{dede:arclist row='1'}[field:title/]{/dede:arclist}
HTM
title=$(printf '中%.0s' $(seq 400))
printf '<p>中</p>{dede:arclist keyword='"'"'%s'"'"' tittlelen='"'"'1'"'"'/}\n' "$title" | iconv -f UTF-8 -t GBK > "$site/templets/default/gbk.htm"
export TAVRIN_CLI=$cli TAVRIN_SITE=$site
# Neovim keeps its state out of the user's folders.
export XDG_CONFIG_HOME=$site/.config XDG_DATA_HOME=$site/.data XDG_STATE_HOME=$site/.state XDG_CACHE_HOME=$site/.cache
cd "$site"
timeout 120 nvim --headless --clean -u NONE -i NONE -n -c "luafile $here/nvim_client.lua"
