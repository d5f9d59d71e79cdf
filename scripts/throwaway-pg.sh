# Sourced by scripts/test.sh: a throw-away PostgreSQL server for the store
# tests. A new cluster in a temporary directory, trusting local clients,
# reachable only through its socket in that directory (so runs side by side
# never meet), without durability; stopped and removed by mf_pg_stop.
# As root the server runs as the user postgres, otherwise as the caller.

mf_pg_bin() {
  local dir
  dir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$dir" ] || { echo "throwaway-pg: no PostgreSQL server under /usr/lib/postgresql" >&2; return 1; }
  echo "$dir"
}

mf_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Starts the server and exports MENUFISCAL_TEST_PG.
mf_pg_start() {
  MF_PG_BIN=$(mf_pg_bin) || return 1
  MF_PG_DIR=$(mktemp -d /tmp/menufiscal-pg.XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$MF_PG_DIR"; fi
  if ! mf_pg_as_owner "$MF_PG_BIN/initdb" -D "$MF_PG_DIR/data" -U postgres -A trust -E UTF8 \
      --locale=C.UTF-8 --no-sync >"$MF_PG_DIR/initdb.log" 2>&1; then
    cat "$MF_PG_DIR/initdb.log" >&2
    return 1
  fi
  if ! mf_pg_as_owner "$MF_PG_BIN/pg_ctl" -D "$MF_PG_DIR/data" -l "$MF_PG_DIR/server.log" -w -t 30 \
      -o "-p 54329 -k $MF_PG_DIR -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
      start >/dev/null; then
    cat "$MF_PG_DIR/server.log" >&2
    return 1
  fi
  export MENUFISCAL_TEST_PG="host=$MF_PG_DIR port=54329 user=postgres dbname=postgres"
  # A run killed outright cannot stop its server: a watcher outside the
  # run's process group does it once the run is gone.
  setsid bash -c '
    while kill -0 "$1" 2>/dev/null; do sleep 2; done
    if [ "$(id -u)" -eq 0 ]; then as=(runuser -u postgres --); else as=(); fi
    [ -d "$3/data" ] && "${as[@]}" "$2/pg_ctl" -D "$3/data" -m immediate -w stop
    rm -rf "$3"' mf-pg-watch "$$" "$MF_PG_BIN" "$MF_PG_DIR" </dev/null >/dev/null 2>&1 &
}

mf_pg_stop() {
  [ -n "${MF_PG_DIR:-}" ] || return 0
  mf_pg_as_owner "$MF_PG_BIN/pg_ctl" -D "$MF_PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$MF_PG_DIR"
  MF_PG_DIR=
}
