#!/usr/bin/env bash
# Through the home router: the program headless in a "home" network namespace behind Debian's
# real miniupnpd (nftables) in a "router" namespace, with a client in an "internet" namespace.
# Each case builds its own small lab and removes it. Needs root; skips (77) without it or the
# tools. Usage: router.sh BINARY SOURCE_DIR
#
#   inet ns   up0  WAN_NET.100   (curl, a small STUN responder)
#   rtr ns    wan0 WAN_NET.1  /  lan0 10.77.0.1   (miniupnpd, nft NAT, forwarding in this ns only)
#   home ns   up0  10.77.0.2, default via 10.77.0.1   (the program)

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: the router lab needs root (network namespaces)"
  exit 77
fi
for tool in ip nft miniupnpd upnpc curl python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/lib.sh" "$1" "$2"

LAB=tmr$$
INET=$LAB-inet RTR=$LAB-rtr HOME_NS=$LAB-home
LAB_PIDS=()
# A public-looking WAN: nothing leaves these namespaces. 100.64.0.0/10 for the CGNAT case.
PUBLIC_NET=81.2.69
HTTP_PORT=8080
HTTPS_PORT=8443
export TOLVEX_ROUTER_LEASE_SECONDS=6

lab_down() {
  local p ns
  # Whatever is gone already is no failure here (lib.sh runs the tests under set -e).
  for p in "${LAB_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for ns in "$INET" "$RTR" "$HOME_NS"; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill "$p" 2>/dev/null || true; done
  done
  for _ in $(seq 1 30); do
    [ -z "$(for ns in "$INET" "$RTR" "$HOME_NS"; do ip netns pids "$ns" 2>/dev/null; done)" ] && break
    sleep 0.1
  done
  for ns in "$INET" "$RTR" "$HOME_NS"; do
    for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
  LAB_PIDS=()
  return 0
}
trap 'lab_down; e2e_cleanup' EXIT

in_home() { ip netns exec "$HOME_NS" "$@"; }
in_inet() { ip netns exec "$INET" "$@"; }
in_rtr() { ip netns exec "$RTR" "$@"; }

# lab_up WAN_NET: the three namespaces, their links and the router's firewall.
lab_up() {
  local net=$1
  ip netns add "$INET" && ip netns add "$RTR" && ip netns add "$HOME_NS" || fail "network namespaces"
  ip -n "$RTR" link add wan0 type veth peer name up0 netns "$INET"
  ip -n "$RTR" link add lan0 type veth peer name up0 netns "$HOME_NS"
  ip -n "$INET" addr add "$net.100/24" dev up0
  ip -n "$RTR" addr add "$net.1/24" dev wan0
  ip -n "$RTR" addr add 10.77.0.1/24 dev lan0
  ip -n "$HOME_NS" addr add 10.77.0.2/24 dev up0
  local ns
  for ns in "$INET" "$RTR" "$HOME_NS"; do ip -n "$ns" link set lo up; done
  ip -n "$INET" link set up0 up
  ip -n "$HOME_NS" link set up0 up
  ip -n "$RTR" link set wan0 up
  ip -n "$RTR" link set lan0 up
  ip -n "$HOME_NS" route add default via 10.77.0.1
  in_rtr sysctl -qw net.ipv4.ip_forward=1
  in_rtr nft -f - <<'EOF' || fail "router firewall"
table inet filter {
	chain forward {
		type filter hook forward priority 0; policy drop;
		ct state established,related accept
		iifname "lan0" oifname "wan0" accept
		jump miniupnpd
	}
	chain miniupnpd {
	}
	chain prerouting {
		type nat hook prerouting priority -100; policy accept;
		jump prerouting_miniupnpd
	}
	chain postrouting {
		type nat hook postrouting priority 100; policy accept;
		jump postrouting_miniupnpd
		oifname "wan0" masquerade
	}
	chain prerouting_miniupnpd {
	}
	chain postrouting_miniupnpd {
	}
}
EOF
}

# STUN: miniupnpd asks it what its WAN address looks like from outside when that address is
# not a public one (the CGNAT case); it answers every Binding Request with the sender's address.
start_stun() {
  cat >"$E2E_WORK/stun.py" <<'EOF'
import socket, struct, sys, select, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind((sys.argv[1], 3478))
print("ready", flush=True)
end = time.monotonic() + 300
while time.monotonic() < end:
    if not select.select([s], [], [], 1.0)[0]:
        continue
    data, (ip, p) = s.recvfrom(2048)
    if len(data) < 20 or struct.unpack("!H", data[:2])[0] != 1:
        continue
    n = struct.unpack("!I", socket.inet_aton(ip))[0]
    body = struct.pack("!HHBBHI", 0x20, 8, 0, 1, p ^ 0x2112, n ^ 0x2112A442) + struct.pack("!HHBBHI", 1, 8, 0, 1, p, n)
    s.sendto(struct.pack("!HHI", 0x101, len(body), 0x2112A442) + data[8:20] + body, (ip, p))
EOF
  in_inet python3 "$E2E_WORK/stun.py" "$1.100" >"$E2E_WORK/stun.log" 2>&1 &
  LAB_PIDS+=($!)
  wait_until 10 grep -q ready "$E2E_WORK/stun.log" || fail "STUN responder"
}

# start_router WAN_NET UPNP(yes|no) [LEASE_LINE...]: miniupnpd on the router, with forwardings
# it already holds (its lease file: proto:port:client:port:expiry:description).
start_router() {
  local net=$1 upnp=$2 stun=no
  shift 2
  : >"$E2E_WORK/upnp.leases"
  local line
  for line in "$@"; do printf '%s\n' "$line" >>"$E2E_WORK/upnp.leases"; done
  if [ "$net" != "$PUBLIC_NET" ]; then
    stun=yes
    start_stun "$net"
  fi
  cat >"$E2E_WORK/miniupnpd.conf" <<EOF
ext_ifname=wan0
listening_ip=lan0
http_port=5555
enable_upnp=$upnp
enable_natpmp=yes
secure_mode=yes
ipv6_disable=yes
system_uptime=no
uuid=7b1e3f0a-5c2d-4e8f-9a61-0c3d2b4a5e6f
lease_file=$E2E_WORK/upnp.leases
minissdpdsocket=$E2E_WORK/no-minissdpd.sock
ext_perform_stun=$stun
ext_stun_host=$net.100
ext_stun_port=3478
allow 1024-65535 10.77.0.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
  in_rtr miniupnpd -f "$E2E_WORK/miniupnpd.conf" -d -P "$E2E_WORK/miniupnpd.pid" >"$E2E_WORK/miniupnpd.log" 2>&1 &
  LAB_PIDS+=($!)
  wait_until 20 grep -q 'Listening for NAT-PMP' "$E2E_WORK/miniupnpd.log" || fail "miniupnpd did not start: $(cat "$E2E_WORK/miniupnpd.log")"
}

# start_program [EXTRA_ENV...]: the program headless in the home namespace, HTTP and HTTPS,
# with RouterPorts=1; T_START is when it was started.
start_program() {
  : >"$E2E_WORK/server.err"
  E2E_MORE_CONFIG=$'HttpsPort='$HTTPS_PORT$'\nRouterPorts=1'
  write_config "$HTTP_PORT"
  T_START=$(date +%s.%N)
  # Not through the function: $! must be the program itself, not a subshell.
  ip netns exec "$HOME_NS" "$E2E_BINARY" --headless --app-folder "$E2E_APP" 2>"$E2E_WORK/server.err" &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
  wait_until 10 in_home curl -s -o /dev/null "http://10.77.0.2:$HTTP_PORT/" || fail "program does not serve in the home namespace"
}

# said TEXT SECONDS: the program's output has the text within the time (from its start).
said() { wait_until "$2" grep -qF -- "$1" "$E2E_WORK/server.err"; }
seconds_since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN{printf "%.2f", b-a}'; }

router_table() { in_home upnpc -i -l 2>/dev/null | grep -E '^ *[0-9]+ TCP' || true; }
dnat_rules() { in_rtr nft list chain inet filter prerouting_miniupnpd; }
fetch_sum() { in_inet curl -sS -k -m 3 "$1" 2>/dev/null | md5sum; }

end_program() {
  kill -TERM "$E2E_PID"
  wait_exit "$E2E_PID" 15
  expect_eq "program ends at SIGTERM" 0 "$E2E_STATUS"
}

make_app_folder
make_shared_folders
WANT_SUM=$(md5sum <"$E2E_PUBLIC/dane.bin")

# ---------------------------------------------------------------- a public address, UPnP
echo "== public WAN address, UPnP IGD"
lab_up "$PUBLIC_NET"
start_router "$PUBLIC_NET" yes \
  "TCP:9999:10.77.0.2:9999:0:Tolvex Mirrowind HTTP 9999" \
  "TCP:7777:10.77.0.2:7777:0:Another program"
router_table | grep -q ' 9999->10.77.0.2:9999 ' || fail "the lab's leftover is not in the router's table: $(router_table)"
start_program
said "Adres w internecie: http://$PUBLIC_NET.1:$HTTP_PORT/" 10 || fail "no internet address said"
ADDRESS_TIME=$(seconds_since "$T_START")
echo "time from start to \"Adres w internecie\": ${ADDRESS_TIME} s"
said "Adres w internecie: https://$PUBLIC_NET.1:$HTTPS_PORT/" 1 || fail "no HTTPS internet address said"
TABLE=$(router_table)
grep -qE " $HTTP_PORT->10.77.0.2:$HTTP_PORT +'Tolvex Mirrowind HTTP $HTTP_PORT'" <<<"$TABLE" || fail "HTTP forwarding: $TABLE"
grep -qE " $HTTPS_PORT->10.77.0.2:$HTTPS_PORT +'Tolvex Mirrowind HTTPS $HTTPS_PORT'" <<<"$TABLE" || fail "HTTPS forwarding: $TABLE"
pass "the router lists both forwardings with their descriptions"
grep -q ' 9999->' <<<"$TABLE" && fail "our leftover of an earlier run stays: $TABLE"
grep -q ' 7777->' <<<"$TABLE" || fail "another program's forwarding was removed: $TABLE"
pass "our leftover removed at start, another program's kept"
RULES=$(dnat_rules)
grep -q "dport $HTTP_PORT dnat ip to 10.77.0.2:$HTTP_PORT" <<<"$RULES" || fail "nft rule for HTTP: $RULES"
grep -q "dport $HTTPS_PORT dnat ip to 10.77.0.2:$HTTPS_PORT" <<<"$RULES" || fail "nft rule for HTTPS: $RULES"
pass "nftables forwards both ports"
expect_eq "a file from the internet over HTTP" "$WANT_SUM" "$(fetch_sum "http://$PUBLIC_NET.1:$HTTP_PORT/publiczny/dane.bin")"
expect_eq "a file from the internet over HTTPS" "$WANT_SUM" "$(fetch_sum "https://$PUBLIC_NET.1:$HTTPS_PORT/publiczny/dane.bin")"
# The lease is 6 s, renewed every 3 s: well past the first lease the forwarding still stands.
sleep 8
router_table | grep -q " $HTTP_PORT->10.77.0.2" || fail "the forwarding ended with its first lease: $(router_table)"
expect_eq "renewed before the lease ended" "$WANT_SUM" "$(fetch_sum "http://$PUBLIC_NET.1:$HTTP_PORT/publiczny/dane.bin")"
# A router that forgot (restarted): the next renewal adds it again.
# (the program's own renewal may come between removal and look, so the removal's answer counts)
in_home upnpc -i -d "$HTTP_PORT" TCP 2>&1 | grep -q 'UPNP_DeletePortMapping() returned : 0' ||
  fail "the lab could not remove the forwarding"
wait_until 6 bash -c "ip netns exec $HOME_NS upnpc -i -l 2>/dev/null | grep -q ' $HTTP_PORT->10.77.0.2'" ||
  fail "a forwarding the router forgot is not added again"
pass "a forwarding the router forgot is added again"
grep -q "Żaden router\|CGNAT\|nie przekierował" "$E2E_WORK/server.err" && fail "a false complaint: $(cat "$E2E_WORK/server.err")"
end_program
TABLE=$(router_table)
grep -q "Tolvex Mirrowind" <<<"$TABLE" && fail "forwardings stay after SIGTERM: $TABLE"
dnat_rules | grep -q "10.77.0.2:$HTTP_PORT" && fail "nft rules stay after SIGTERM"
grep -q ' 7777->' <<<"$TABLE" || fail "another program's forwarding was removed at exit"
pass "our forwardings gone after SIGTERM, the router's rules with them"
lab_down

# ---------------------------------------------------------------- the port held for another machine
echo "== the HTTP port held for another machine"
lab_up "$PUBLIC_NET"
start_router "$PUBLIC_NET" yes "TCP:$HTTP_PORT:10.77.0.99:$HTTP_PORT:0:Someone else"
start_program
said "Router nie przekierował portu $HTTP_PORT: ten port jest już przekierowany na inny komputer" 10 ||
  fail "the refusal is not said: $(cat "$E2E_WORK/server.err")"
pass "the port held for another machine is said"
router_table | grep -q " $HTTP_PORT->10.77.0.99:$HTTP_PORT" || fail "the other machine lost its port: $(router_table)"
pass "the other machine keeps its port"
said "Adres w internecie: http://" 1 && fail "an internet address promised for a port the router refused"
in_home curl -s -o /dev/null "http://10.77.0.2:$HTTP_PORT/" || fail "serving stopped after the refusal"
end_program
router_table | grep -q " $HTTP_PORT->10.77.0.99:$HTTP_PORT" || fail "the other machine's port was removed at exit"
pass "the other machine's port stays after exit"
lab_down

# ---------------------------------------------------------------- NAT-PMP only
echo "== a router with NAT-PMP only"
lab_up "$PUBLIC_NET"
start_router "$PUBLIC_NET" no
start_program
said "Adres w internecie: http://$PUBLIC_NET.1:$HTTP_PORT/" 10 || fail "NAT-PMP: no internet address: $(cat "$E2E_WORK/server.err")"
grep -q "(NAT-PMP)" "$E2E_WORK/server.err" || fail "NAT-PMP not named"
expect_eq "NAT-PMP: a file from the internet" "$WANT_SUM" "$(fetch_sum "http://$PUBLIC_NET.1:$HTTP_PORT/publiczny/dane.bin")"
end_program
dnat_rules | grep -q "10.77.0.2:$HTTP_PORT" && fail "NAT-PMP forwarding stays after SIGTERM: $(dnat_rules)"
pass "NAT-PMP forwarding gone after SIGTERM"
lab_down

# ---------------------------------------------------------------- no router answers
echo "== no router answers"
lab_up "$PUBLIC_NET"
start_program
said "Żaden router nie odpowiedział w ciągu 3 s" 5 || fail "silence not said: $(cat "$E2E_WORK/server.err")"
SILENCE_TIME=$(seconds_since "$T_START")
awk -v t="$SILENCE_TIME" 'BEGIN{exit !(t < 4.5)}' || fail "silence said only after $SILENCE_TIME s"
echo "time from start to the silence said: ${SILENCE_TIME} s"
in_home curl -s -o /dev/null "http://10.77.0.2:$HTTP_PORT/" || fail "serving stopped without a router"
pass "no router: said, serving goes on"
T_STOP=$(date +%s.%N)
end_program
echo "time of the exit without a router: $(seconds_since "$T_STOP") s"
lab_down

# ---------------------------------------------------------------- CGNAT
echo "== WAN address in 100.64.0.0/10"
lab_up 100.64.0
start_router 100.64.0 yes
start_program
said "CGNAT" 10 || fail "CGNAT not said: $(cat "$E2E_WORK/server.err")"
grep -qF "100.64.0.1" "$E2E_WORK/server.err" || fail "the router's address not named"
said "Adres w internecie" 1 && fail "an internet address promised behind CGNAT"
pass "CGNAT said, no internet address promised"
end_program
lab_down

echo "all router cases passed (start to internet address: ${ADDRESS_TIME} s)"
