#!/usr/bin/env bash
# Syncthing instances for the tests, on the loopback address only: each with
# its own home (made by `syncthing generate`), its GUI/REST and sync
# addresses on free loopback ports, global discovery, local discovery,
# relays, NAT traversal and usage reporting off, configured through the REST
# interface with its API key. Source it, then:
#
#   syncthing_env_start NAME DIR     an instance whose home is DIR/NAME;
#                                    sets ST_<NAME>_ID, _API, _KEY
#   syncthing_env_pair A B           each knows the other at its sync address
#   syncthing_env_share ID NAME:PATH...  the folder ID at PATH on each NAME,
#                                    shared among them, rescanned every
#                                    5 s and watched with a 1 s delay
#   syncthing_env_stop               stops every instance started here
#
# The functions return 77 where syncthing is missing, so that a test skips.

SYNCTHING_ENV_NAMES=()
SYNCTHING_ENV_PIDS=()

_st_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# _st_rest NAME METHOD PATH [JSON]
_st_rest() {
  local api key
  api=$(eval echo "\$ST_${1}_API")
  key=$(eval echo "\$ST_${1}_KEY")
  curl -fsS -m 10 -X "$2" -H "X-API-Key: $key" ${4:+-H 'Content-Type: application/json' -d "$4"} "$api$3"
}

syncthing_env_start() {
  local name=$1 home=$2/$1 gui sync pid tries
  command -v syncthing >/dev/null || return 77
  command -v curl >/dev/null || return 77
  syncthing generate --home="$home" --no-default-folder --skip-port-probing >"$home.generate.log" 2>&1 || return 1
  # Nothing of the instance reaches beyond this machine, from its first
  # second: the same options the REST call below sets.
  sed -i -e 's:<globalAnnounceEnabled>true<:<globalAnnounceEnabled>false<:' \
    -e 's:<localAnnounceEnabled>true<:<localAnnounceEnabled>false<:' \
    -e 's:<relaysEnabled>true<:<relaysEnabled>false<:' -e 's:<natEnabled>true<:<natEnabled>false<:' \
    -e 's:<urAccepted>0<:<urAccepted>-1<:' -e 's:<crashReportingEnabled>true<:<crashReportingEnabled>false<:' \
    "$home/config.xml"
  gui=$(_st_free_port)
  sync=$(_st_free_port)
  STNOUPGRADE=1 STNODEFAULTFOLDER=1 syncthing serve --home="$home" --no-browser --no-restart \
    --gui-address="127.0.0.1:$gui" --logfile="$home.log" >"$home.out.log" 2>&1 &
  pid=$!
  SYNCTHING_ENV_NAMES+=("$name")
  SYNCTHING_ENV_PIDS+=("$pid")
  eval "ST_${name}_API=http://127.0.0.1:$gui"
  eval "ST_${name}_SYNC=tcp://127.0.0.1:$sync"
  eval "ST_${name}_KEY=$(sed -n 's:.*<apikey>\(.*\)</apikey>.*:\1:p' "$home/config.xml")"
  for ((tries = 0; tries < 200; tries++)); do
    _st_rest "$name" GET /rest/system/ping >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  eval "ST_${name}_ID=$(_st_rest "$name" GET /rest/system/status | python3 -c 'import json, sys; print(json.load(sys.stdin)["myID"])')"
  _st_rest "$name" PATCH /rest/config/options "{\"globalAnnounceEnabled\": false, \"localAnnounceEnabled\": false,
    \"relaysEnabled\": false, \"natEnabled\": false, \"urAccepted\": -1, \"crashReportingEnabled\": false,
    \"autoUpgradeIntervalH\": 0, \"listenAddresses\": [\"tcp://127.0.0.1:$sync\"]}" >/dev/null || return 1
}

syncthing_env_pair() {
  local a=$1 b=$2
  _st_rest "$a" POST /rest/config/devices \
    "{\"deviceID\": \"$(eval echo "\$ST_${b}_ID")\", \"name\": \"$b\", \"addresses\": [\"$(eval echo "\$ST_${b}_SYNC")\"]}" >/dev/null &&
    _st_rest "$b" POST /rest/config/devices \
      "{\"deviceID\": \"$(eval echo "\$ST_${a}_ID")\", \"name\": \"$a\", \"addresses\": [\"$(eval echo "\$ST_${a}_SYNC")\"]}" >/dev/null
}

syncthing_env_share() {
  local id=$1 pair name path other devices
  shift
  for pair in "$@"; do
    name=${pair%%:*}
    path=${pair#*:}
    devices=
    for other in "$@"; do devices+="${devices:+, }{\"deviceID\": \"$(eval echo "\$ST_${other%%:*}_ID")\"}"; done
    mkdir -p "$path" || return 1
    _st_rest "$name" POST /rest/config/folders \
      "{\"id\": \"$id\", \"label\": \"$id\", \"path\": \"$path\", \"type\": \"sendreceive\",
        \"rescanIntervalS\": 5, \"fsWatcherEnabled\": true, \"fsWatcherDelayS\": 1, \"devices\": [$devices]}" >/dev/null ||
      return 1
  done
}

syncthing_env_stop() {
  local i pid tries
  for i in "${!SYNCTHING_ENV_NAMES[@]}"; do
    _st_rest "${SYNCTHING_ENV_NAMES[$i]}" POST /rest/system/shutdown >/dev/null 2>&1 || true
  done
  for pid in "${SYNCTHING_ENV_PIDS[@]}"; do
    for ((tries = 0; tries < 50; tries++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  SYNCTHING_ENV_NAMES=()
  SYNCTHING_ENV_PIDS=()
}
