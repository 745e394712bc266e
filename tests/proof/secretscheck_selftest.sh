#!/usr/bin/env bash
# The secrets check finds a configured token in a log line, an answer file and an audit row, and passes
# a folder where the token only sits in the configuration.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cfg" "$work/data"
printf '[App]\nHttpAuthToken=selftest-token-4711abcd\n[Security]\nHttpApiTokenProtected=sealed-not-secret\n' >"$work/cfg/Tallomer.config.ini"
echo '{"ok":true}' >"$work/data/Fisier Raspuns.json"
env -u TALLOMER_HTTP_TOKEN "$check" "$work" >/dev/null
for place in log answer audit; do
    rm -f "$work/data/"*
    case $place in
        log) echo "[HTTP] token=selftest-token-4711abcd" >"$work/data/program.log" ;;
        answer) echo '{"info":"selftest-token-4711abcd"}' >"$work/data/Fisier Raspuns.json" ;;
        audit) python3 -c "import sqlite3,sys; d=sqlite3.connect(sys.argv[1]); d.execute('create table audit_events(id, summary)'); d.execute(\"insert into audit_events values (1, 'Bearer selftest-token-4711abcd')\"); d.commit()" "$work/data/TallomerAudit.sqlite" ;;
    esac
    if env -u TALLOMER_HTTP_TOKEN "$check" "$work" >/dev/null; then
        echo "the token in the $place was not found"
        exit 1
    fi
done
echo "secretscheck finds the token in a log, an answer file and an audit row"
