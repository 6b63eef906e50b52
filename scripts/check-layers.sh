#!/usr/bin/env bash
# Fails when a layer includes a layer above it. The arrows point one way:
#   app -> platform -> engine,  app -> game -> engine,  web (the browser's main) -> app and below.
# engine/ includes only engine/; platform/ and game/ never include each other, app/ or web/;
# examples/ builds on the engine alone.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# check LAYER FORBIDDEN-PREFIX...
check() {
    local layer=$1
    shift
    local pattern
    pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($(IFS='|'; echo "$*"))/"
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$layer" || true)
    if [ -n "$hits" ]; then
        echo "layer check: $layer/ includes a layer above it:"
        echo "$hits"
        status=1
    fi
}

check engine game platform app web examples
check platform game app web examples
check game platform app web examples
check app web examples
check examples game platform app web
[ "$status" -eq 0 ] && echo "layer check: every include points down"
exit "$status"
