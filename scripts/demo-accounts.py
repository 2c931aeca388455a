#!/usr/bin/env python3
"""Demo helper: creates guest accounts on the demo backend and shows balances.

  demo-accounts.py create BASE_URL API_KEY COUNT TOKENS_FILE
  demo-accounts.py show BASE_URL API_KEY TOKENS_FILE
  demo-accounts.py check BASE_URL API_KEY TOKENS_FILE START FEE WIN LOSE
  demo-accounts.py profile BASE_URL API_KEY TOKEN
"""
import json
import os
import sys
import time
import urllib.parse
import urllib.request
import uuid


def post(base, script, fields):
    body = urllib.parse.urlencode(fields).encode()
    with urllib.request.urlopen(base + "/" + script, data=body, timeout=10) as reply:
        return json.loads(reply.read().decode())


def create(base, key, count, path):
    tokens = []
    for _ in range(count):
        reply = post(base, "account_access.php",
                     {"api_key": key, "action": "create_guest", "device_id": "demo-" + uuid.uuid4().hex})
        if not reply.get("success") or not reply.get("token"):
            sys.exit("demo: guest creation failed: " + reply.get("message", "no reply"))
        tokens.append(reply["token"])
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w") as f:
        f.write("\n".join(tokens) + "\n")


def show(base, key, path):
    with open(path) as f:
        tokens = [line.strip() for line in f if line.strip()]
    for i, token in enumerate(tokens):
        p = post(base, "get_player_data.php", {"api_key": key, "token": token}).get("player", {})
        print(f"demo: client {i}: {p.get('username', '?')}: {p.get('coins', '?')} coins, "
              f"{p.get('trophies', '?')} trophies")


def check(base, key, path, start, fee, win, lose, seconds=10.0):
    """Each new account paid the fee once and got one reward; one of each team.

    The rewards are posted after the match ends, so the balances are read
    again until they settle or the time is up."""
    with open(path) as f:
        tokens = [line.strip() for line in f if line.strip()]
    allowed = {start - fee + win, start - fee + lose}
    deadline = time.monotonic() + seconds
    while True:
        coins = [post(base, "get_player_data.php", {"api_key": key, "token": t}).get("player", {}).get("coins")
                 for t in tokens]
        if all(c in allowed for c in coins):
            return
        if time.monotonic() > deadline:
            sys.exit(f"demo: balances {coins} are not among {sorted(allowed)} after {seconds:g} s")
        time.sleep(0.05)


def profile(base, key, token):
    """Prints the profile the backend holds for one session token, as JSON."""
    reply = post(base, "get_player_data.php", {"api_key": key, "token": token})
    if not reply.get("success"):
        sys.exit("demo: get_player_data failed: " + reply.get("message", "no reply"))
    print(json.dumps(reply.get("player", {})))


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "create":
        create(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    elif len(sys.argv) == 5 and sys.argv[1] == "show":
        show(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 5 and sys.argv[1] == "profile":
        profile(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 9 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3], sys.argv[4], *map(int, sys.argv[5:9]))
    else:
        sys.exit(__doc__)
