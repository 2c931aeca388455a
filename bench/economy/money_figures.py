#!/usr/bin/env python3
"""Money figures: real programs (hokm-backend, hokm-server, hokm-backend-cgi,
hokm-loadtest with real guest accounts), one fault at a time, and the money
audited from the backend's own tables afterwards.

  bench/economy/money_figures.py BUILD_DIR sqlite|postgres [FAULT ...]

Faults: sigterm_nodrain sigterm_drain kill9_restart group_kill9 disk_full
write_lock pg_down cgi_timeout drain200 (default: every one the store has).
For each: matches charged, settled by reward, settled by refund, unsettled
(after the retries and, where a host is lost, the deadline), the time from the
fault to the last settlement, and whether the books hold (balances = ledger,
no fee taken twice, no reward without its charge, no match settled twice).
drain200 is the stop of a server while 200 clients play, with
server.drain_seconds 0 and 60. PostgreSQL runs as a throwaway cluster of this
script's own (so it can be stopped and started), as the postgres user.
"""
import json, os, re, shutil, signal, socket, sqlite3, subprocess, sys, tempfile, time
import urllib.parse, urllib.request

BUILD, STORE = sys.argv[1], sys.argv[2]
ONLY = sys.argv[3:]
WORK = tempfile.mkdtemp(prefix="hokm-money-")
os.chmod(WORK, 0o711)  # the postgres user passes through to its cluster's folder
SERVER = os.path.join(BUILD, "apps/hokm-server/hokm-server")
BACKEND = os.path.join(BUILD, "apps/hokm-backend/hokm-backend")
CGI = os.path.abspath(os.path.join(BUILD, "apps/hokm-backend-cgi/hokm-backend-cgi"))
LOADTEST = os.path.join(BUILD, "apps/hokm-loadtest/hokm-loadtest")
KEY, MATCH_KEY = "bench-client-key", "bench-match-key"
PG_BIN = sorted(d for d in [f"/usr/lib/postgresql/{v}/bin" for v in os.listdir("/usr/lib/postgresql")]
                if os.path.exists(d + "/pg_ctl"))[-1] if os.path.isdir("/usr/lib/postgresql") else ""
procs = []


def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p


def as_postgres(*args):
    return subprocess.run(["runuser", "-u", "postgres", "--"] + list(args), capture_output=True, text=True)


pg_dir = os.path.join(WORK, "pg")
pg_port = free_port()


def pg_start():
    r = as_postgres(PG_BIN + "/pg_ctl", "-D", pg_dir + "/data", "-l", pg_dir + "/server.log", "-w", "-t", "30", "-o",
                    f"-c listen_addresses=127.0.0.1 -p {pg_port} -k {pg_dir} -c max_connections=400", "start")
    if r.returncode: sys.exit("pg_ctl start failed: " + r.stderr)


def pg_stop(mode="fast"):
    as_postgres(PG_BIN + "/pg_ctl", "-D", pg_dir + "/data", "-m", mode, "-w", "stop")


if STORE == "postgres":
    os.makedirs(pg_dir); shutil.chown(pg_dir, "postgres")
    r = as_postgres(PG_BIN + "/initdb", "-D", pg_dir + "/data", "-U", "postgres", "--auth=trust", "-E", "UTF8",
                    "--locale=C.UTF-8")
    if r.returncode: sys.exit("initdb failed: " + r.stderr)
    pg_start()
DSN = f"host=127.0.0.1 port={pg_port} user=postgres dbname=postgres"
DATA = os.path.join(WORK, "backend-data")

# The backend's file, read by hokm-backend and (HOKM_BACKEND_CONFIG) by the CGI program.
BACKEND_TOML = os.path.join(WORK, "backend.toml")
with open(BACKEND_TOML, "w") as f:
    f.write(f'[http]\nport = 0\nport_file = "{WORK}/backend.port"\nthreads = 8\n'
            f'[store]\nkind = "{STORE}"\ndata_dir = "{DATA}"\npg_dsn = "{DSN}"\n'
            f'[keys]\napi_key = "{KEY}"\nmatch_api_key = "{MATCH_KEY}"\n'
            f'[accounts]\nguests_per_address = 1000000\nguests_per_device = 1000000\nstart_coins = 100000\n')

# The interpreter: the CGI program, unless a fault file says otherwise.
WRAPPER = os.path.join(WORK, "cgi")
with open(WRAPPER, "w") as f:
    f.write(f"""#!/bin/bash
[ -e {WORK}/hang ] && [ "${{SCRIPT_FILENAME##*/}}" = match_finish_rewards.php ] && exec sleep 60
[ -e {WORK}/full ] && {{ trap '' XFSZ; ulimit -f 1; }}
exec "{CGI}"
""")
os.chmod(WRAPPER, 0o755)


def start(args, log, env=None):
    e = dict(os.environ); e.update(env or {})
    p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=open(log, "w"), env=e)
    procs.append(p)
    return p


def wait_for(path, pattern, count=1, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and len(re.findall(pattern, open(path, errors="replace").read())) >= count:
            return True
        time.sleep(0.05)
    return False


backend = start([BACKEND, "--config", BACKEND_TOML], os.path.join(WORK, "backend.log"))
if not wait_for(os.path.join(WORK, "backend.port"), r"\d+", 1, 30): sys.exit("backend did not start")
BASE = "http://127.0.0.1:%s/pelorin/api" % open(os.path.join(WORK, "backend.port")).read().strip()


def post(script, fields):
    body = urllib.parse.urlencode(fields).encode()
    with urllib.request.urlopen(BASE + "/" + script, data=body, timeout=10) as r:
        return json.loads(r.read().decode())


def guests(n, path):
    tokens = [post("account_access.php", {"api_key": KEY, "action": "create_guest", "device_id": "b%d%s" % (i, time.time())})["token"]
              for i in range(n)]
    with open(path, "w") as f: f.write("\n".join(tokens) + "\n")


def sql(query):
    if STORE == "sqlite":
        c = sqlite3.connect(os.path.join(DATA, "hokm.db"), timeout=30)
        try: return c.execute(query).fetchall()
        finally: c.close()
    r = subprocess.run(["psql", DSN, "-At", "-F", "\t", "-c", query], capture_output=True, text=True)
    return [tuple(line.split("\t")) for line in r.stdout.splitlines() if line]


CHECKS = [
    "SELECT COUNT(*) FROM match_charges WHERE rewarded = 1 AND refunded = 1",
    "SELECT COUNT(*) FROM players p WHERE p.coins <> (SELECT COALESCE(SUM(delta), 0) FROM ledger l WHERE l.player_id = p.id AND l.currency = 'coins')",
    "SELECT ABS((SELECT COUNT(*) FROM ledger WHERE reason = 'entry_fee' AND delta < 0) - (SELECT COUNT(*) FROM match_charge_players WHERE amount > 0))",
    "SELECT ABS((SELECT COUNT(*) FROM ledger WHERE reason = 'entry_fee_refund') - (SELECT COUNT(*) FROM match_charge_players cp JOIN match_charges c ON c.match_id = cp.match_id WHERE c.refunded = 1 AND cp.amount > 0))",
    "SELECT COUNT(*) FROM match_rewards r LEFT JOIN match_charges c ON c.match_id = r.match_id WHERE c.match_id IS NULL OR c.rewarded <> 1 OR c.refunded <> 0",
    "SELECT ABS((SELECT COUNT(*) FROM ledger WHERE reason IN ('match_win', 'match_loss')) - (SELECT COALESCE(SUM(rewarded), 0) FROM match_rewards))",
]


def charges():
    return {row[0]: (int(row[1]), int(row[2])) for row in sql("SELECT match_id, rewarded, refunded FROM match_charges")}


def tally(ids):
    now = charges()
    rows = [now[i] for i in ids if i in now]
    return (len(rows), sum(1 for r in rows if r == (1, 0)), sum(1 for r in rows if r == (0, 1)),
            sum(1 for r in rows if r == (0, 0)))


def books():
    bad = [q for q in CHECKS if int(sql(q)[0][0]) != 0]
    return "books hold" if not bad else "BOOKS DISAGREE: " + "; ".join(bad)


def wait_settled(ids, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if tally(ids)[3] == 0: return time.time()
        time.sleep(0.05)
    return None


def server(tag, drain, extra=(), processes=1):
    log = os.path.join(WORK, tag + ".log")
    args = [SERVER, "--port", "0", "--status-interval", "0", "--economy-enabled=true",
            "--economy-php-cgi-path", WRAPPER, "--economy-api-key", MATCH_KEY,
            "--economy-charge-entry-script", "/srv/api/match_charge_entry.php",
            "--economy-finish-rewards-script", "/srv/api/match_finish_rewards.php",
            "--server-data-dir", os.path.join(WORK, tag + "-data"), "--server-drain-seconds", str(drain),
            "--server-processes", str(processes)] + list(extra)
    p = start(args, log, {"HOKM_BACKEND_CONFIG": BACKEND_TOML})
    if not wait_for(log, r"Listening on 127\.0\.0\.1:\d+", processes, 30): sys.exit(tag + ": server did not start")
    port = int(re.search(r"127\.0\.0\.1:(\d+)", open(log).read()).group(1))
    return p, port, log


def clients(tag, port, n, think_ms=50, limit=600):
    tokens = os.path.join(WORK, tag + ".tokens")
    guests(n, tokens)
    return start([LOADTEST, "--port", str(port), "--clients", str(n), "--tokens-file", tokens, "--think-ms",
                  str(think_ms), "--load-ms", "50", "--time-limit", str(limit)], os.path.join(WORK, tag + "-load.log"))


def stop(p, sig=signal.SIGTERM, seconds=120):
    t = time.time()
    p.send_signal(sig)
    try: p.wait(seconds)
    except subprocess.TimeoutExpired: p.kill(); p.wait()
    return time.time() - t, p.returncode


def new_ids(before):
    return [i for i in charges() if i not in before]


def row(name, ids, fault_at, last_at, note=""):
    c, w, r, u = tally(ids)
    took = "%.2f s" % (last_at - fault_at) if last_at else "not settled"
    print(f"| {name} | {STORE} | {c} | {w} | {r} | {u} | {took} | {books()} | {note} |", flush=True)


def fault_sigterm(drain):
    before = charges()
    tag = "sigterm%d" % drain
    p, port, log = server(tag, drain, ["--bots", "2", "--time-scale", "10"])
    load = clients(tag, port, 40)
    wait_for(log, "ENTRY FEE RAW RESPONSE", 18, 60)
    t = time.time()
    took, rc = stop(p)
    ids = new_ids(before)
    last = wait_settled(ids, 60)
    load.kill()
    row("SIGTERM mid-match, drain %d s" % drain, ids, t, last, "exit %d after %.2f s" % (rc, took))


def fault_kill9_restart():
    before = charges()
    p, port, log = server("kill9", 0, ["--bots", "2", "--time-scale", "10"])
    load = clients("kill9", port, 40)
    wait_for(log, "ENTRY FEE RAW RESPONSE", 18, 60)
    t = time.time()
    stop(p, signal.SIGKILL)
    load.kill()
    again, _, _ = server("kill9", 0, ["--bots", "2"])  # the same data folder: its journal
    ids = new_ids(before)
    last = wait_settled(ids, 60)
    stop(again)
    row("kill -9 mid-match, restart at once", ids, t, last)


def member_pid(index, data_dir):
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try: cmd = open(f"/proc/{pid}/cmdline").read().split("\0")
        except OSError: continue
        if f"--server-process-index={index}" in cmd and data_dir in cmd: return int(pid)
    return None


def fault_group_kill9():
    before = charges()
    p, port, log = server("group", 0, ["--bots", "2", "--time-scale", "10"], processes=4)
    load = clients("group", port, 80)
    wait_for(log, "ENTRY FEE RAW RESPONSE", 30, 60)
    data = os.path.join(WORK, "group-data")
    # The member with the most matches in play, by its journal.
    def open_in(i):
        lines = [json.loads(l) for l in open(os.path.join(data, f"settlements-{i}.journal")) if l.strip()]
        last = {}
        for l in lines: last[l["m"]] = l["s"]
        return [m for m, s in last.items() if s == "charge"]
    victim = max(range(4), key=lambda i: len(open_in(i)))
    owed = open_in(victim)
    t = time.time()
    os.kill(member_pid(victim, data), signal.SIGKILL)
    last = wait_settled(owed, 60)
    took, rc = stop(p)
    load.kill()
    ids = new_ids(before)
    wait_settled(ids, 60)
    row("kill -9 of 1 of 4 processes (its matches)", owed, t, last, "restarted by the group")
    row("  ... and the whole group after SIGTERM, drain 0", ids, t, wait_settled(ids, 1), "exit %d" % rc)


def fault_window(name, begin, end, seconds, extra=()):
    """A fault that lasts `seconds` while matches end and pay out."""
    before = charges()
    tag = name.split()[0]
    p, port, log = server(tag, 120, ["--bots", "2", "--time-scale", "10", "--economy-retry-seconds", "1",
                                     "--economy-retry-max-seconds", "8"] + list(extra))
    load = clients(tag, port, 40)
    wait_for(log, "MATCH REWARD RESPONSE", 1, 120)  # the first matches are ending
    t = time.time()
    begin()
    time.sleep(seconds)
    end()
    t_end = time.time()
    try: load.wait(300)
    except subprocess.TimeoutExpired: load.kill()
    failed = set(re.findall(r"\[Settlement\] (?:reward|refund) of match ([0-9a-f-]+) not settled", open(log).read()))
    last = wait_settled(sorted(failed), 120) if failed else t_end
    took, rc = stop(p)
    ids = new_ids(before)
    wait_settled(ids, 60)
    row(name, ids, t, last, "%d settlements failed at least once; fault over after %.1f s; exit %d" % (len(failed), t_end - t, rc))


def touch(path): open(path, "w").close()


def fault_write_lock():
    holder = {}
    def begin():
        c = sqlite3.connect(os.path.join(DATA, "hokm.db"), timeout=30, isolation_level=None)
        c.execute("BEGIN IMMEDIATE"); holder["c"] = c
    def end():
        holder["c"].execute("ROLLBACK"); holder["c"].close()
    fault_window("SQLite write lock held 15 s", begin, end, 15)


def fault_drain200(drain):
    before = charges()
    tag = "drain200-%d" % drain
    p, port, log = server(tag, drain, ["--bots", "0", "--server-max-connections-per-address", "0"])
    load = clients(tag, port, 200, think_ms=300)
    wait_for(log, "ENTRY FEE RAW RESPONSE", 50, 90)
    time.sleep(5)
    t = time.time()
    took, rc = stop(p, seconds=200)
    load.kill()
    ids = new_ids(before)
    last = wait_settled(ids, 60)
    row("SIGTERM, 200 clients playing, drain %d s" % drain, ids, t, last, "exit %d after %.2f s" % (rc, took))


FAULTS = {
    "sigterm_nodrain": lambda: fault_sigterm(0),
    "sigterm_drain": lambda: fault_sigterm(60),
    "kill9_restart": fault_kill9_restart,
    "group_kill9": fault_group_kill9,
    "disk_full": lambda: fault_window("writes cut short 20 s (file-size limit, as a full disk)",
                                      lambda: touch(WORK + "/full"), lambda: os.remove(WORK + "/full"), 20),
    "write_lock": fault_write_lock,
    "pg_down": lambda: fault_window("PostgreSQL stopped 10 s", pg_stop, pg_start, 10),
    "cgi_timeout": lambda: fault_window("interpreter hangs 15 s (time-out 2 s)", lambda: touch(WORK + "/hang"),
                                        lambda: os.remove(WORK + "/hang"), 15, ["--economy-timeout-seconds", "2"]),
    "drain200_0": lambda: fault_drain200(0),
    "drain200_60": lambda: fault_drain200(60),
}
SQLITE_ONLY, PG_ONLY = {"disk_full", "write_lock"}, {"pg_down"}
try:
    print("| fault | store | charged | rewarded | refunded | unsettled | fault to last settlement | books | notes |")
    print("|---|---|---|---|---|---|---|---|---|", flush=True)
    for name, run in FAULTS.items():
        if ONLY and name not in ONLY: continue
        if (STORE == "sqlite" and name in PG_ONLY) or (STORE == "postgres" and name in SQLITE_ONLY): continue
        run()
finally:
    for p in procs:
        if p.poll() is None: p.kill()
    if STORE == "postgres": pg_stop("immediate")
    if os.environ.get("KEEP_WORK") != "1": shutil.rmtree(WORK, ignore_errors=True)
    else: print("work folder:", WORK)
