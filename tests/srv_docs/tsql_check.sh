#!/usr/bin/env bash
# The syntax check of the SQL Server texts: every text of the statement
# catalogue must parse with node-sql-parser (TransactSQL). The parser is
# installed from tests/sqlparse/package-lock.json (npm ci) when it is missing
# or older than the lock file.
#   tsql_check.sh RENDER_CATALOGUE SQLPARSE_DIR WORK_DIR
set -euo pipefail
render=$1 sqlparse=$2 work=$3
mkdir -p "$work"
command -v node >/dev/null || { echo "tsql_check: node is not installed (scripts/install-deps.sh)" >&2; exit 1; }
stamp="$sqlparse/node_modules/.menufiscal-installed"
if [ ! -f "$stamp" ] || [ "$sqlparse/package-lock.json" -nt "$stamp" ]; then
  command -v npm >/dev/null || { echo "tsql_check: npm is not installed" >&2; exit 1; }
  # One installation at a time when several builds test at once.
  exec 9>"$sqlparse/.npm-ci.lock"
  flock 9
  if [ ! -f "$stamp" ] || [ "$sqlparse/package-lock.json" -nt "$stamp" ]; then
    echo "tsql_check: npm ci in $sqlparse"
    (cd "$sqlparse" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
  exec 9>&-
fi
"$render" "$work/mssql-texts.json"
node "$sqlparse/check_tsql.js" "$work/mssql-texts.json"
