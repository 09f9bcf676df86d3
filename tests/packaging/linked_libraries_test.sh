#!/usr/bin/env bash
# Libraries that only some tools need are opened when first used: neither program may link them, or every
# start pays for loading them and their own dependencies.
# usage: linked_libraries_test.sh PROGRAM...
set -euo pipefail
opened_on_use='libcurl|libcrypto|libssl|libmariadb|libsecret-1|libglib-2.0|libgio-2.0'
status=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { echo "FAIL: no dynamic section in $program" >&2; exit 1; }
  if linked=$(grep -E "^($opened_on_use)[.-]" <<<"$needed"); then
    echo "FAIL: $(basename "$program") links $(tr '\n' ' ' <<<"$linked")" >&2
    status=1
  fi
done
exit $status
