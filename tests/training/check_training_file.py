#!/usr/bin/env python3
"""Checks training data files with python's own json module.

  check_training_file.py HOKM_TRAIN   runs hokm-train (see below)
  check_training_file.py --file PATH  checks one file written elsewhere

Runs hokm-train twice into a fresh data folder and checks the training data
file: one object whose "samples" array holds
every sample written by both runs, members in their order, every array of its
stated length and every value in its range. Then kills runs part way, several
times, and checks that each following run finds every sample saved before
and that the file still parses."""
import json
import os
import re
import shutil
import subprocess
import sys
import signal
import tempfile
import time

OBSERVATION = [
    ("playerIndex", "int"), ("myTeam", "int"), ("partnerIndex", "int"), ("hakemTeam", "int"),
    ("firstTrickWinnerTeam", "int"), ("koodEligibleTeam", "int"), ("trickLeaderIndex", "int"),
    ("currentTurnIndexInTrick", "int"), ("trickCardsOrdered", 4), ("trickPlayersOrdered", 4),
    ("trickCardsHumanOrdered", 4), ("trumpSuit", "int"), ("trumpSuitHuman", "str"), ("hasLeadSuit", "bool"),
    ("leadSuit", "int"), ("leadSuitHuman", "str"), ("teamTricks", 2), ("canStillKood_Team0", "int"),
    ("canStillKood_Team1", "int"), ("labelGoForKood", "int"), ("labelKoodConfidence", "num"),
    ("handMask", 52), ("trickMask", 52), ("playedMask", 52), ("handCardIds", "hand"), ("handCardsHuman", "hand"),
    ("voidSuitMaskByPlayer", 4), ("trumpPlayedCountByPlayer", 4), ("declinedTrumpCountByPlayer", 4),
    ("voidEventsCountByPlayer", 4), ("playedByPlayerMaskFlat", 208),
]
SUITS = ["Hearts", "Diamonds", "Clubs", "Spades"]
RANKS = ["Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Jack", "Queen", "King", "Ace"]


def human(card):
    return SUITS[card // 13] + "_" + RANKS[card % 13]


def check_sample(i, sample, errors):
    def fail(text):
        errors.append("sample %d: %s" % (i, text))

    if list(sample.keys()) != ["observation", "actionCard", "actionCardHuman"]:
        fail("members %s" % list(sample.keys()))
        return
    o = sample["observation"]
    if list(o.keys()) != [name for name, _ in OBSERVATION]:
        fail("observation members %s" % list(o.keys()))
        return
    n = len(o["handCardIds"])
    for name, kind in OBSERVATION:
        v = o[name]
        if kind == "int" and not (isinstance(v, int) and not isinstance(v, bool)):
            fail("%s is not an int" % name)
        elif kind == "bool" and not isinstance(v, bool):
            fail("%s is not a bool" % name)
        elif kind == "str" and not isinstance(v, str):
            fail("%s is not a string" % name)
        elif kind == "num" and not isinstance(v, (int, float)):
            fail("%s is not a number" % name)
        elif kind == "hand" and (not isinstance(v, list) or len(v) != n or not 1 <= n <= 13):
            fail("%s has length %s" % (name, len(v) if isinstance(v, list) else "?"))
        elif isinstance(kind, int) and (not isinstance(v, list) or len(v) != kind):
            fail("%s has length %s, not %d" % (name, len(v) if isinstance(v, list) else "?", kind))
    if errors:
        return
    seat = o["playerIndex"]
    if not (0 <= seat <= 3 and o["myTeam"] == seat % 2 and o["partnerIndex"] == (seat + 2) % 4):
        fail("seat fields %d %d %d" % (seat, o["myTeam"], o["partnerIndex"]))
    if not 0 <= sample["actionCard"] <= 51 or sample["actionCardHuman"] != human(sample["actionCard"]):
        fail("action %s %s" % (sample["actionCard"], sample["actionCardHuman"]))
    if sample["actionCard"] not in o["handCardIds"]:
        fail("played card not in hand")
    if o["handCardsHuman"] != [human(c) for c in o["handCardIds"]]:
        fail("hand names")
    if [k for k in range(52) if o["handMask"][k]] != sorted(o["handCardIds"]):
        fail("hand mask")
    k = o["currentTurnIndexInTrick"]
    if not 0 <= k <= 3 or o["trickCardsOrdered"][k:] != [-1] * (4 - k) or o["hasLeadSuit"] != (k > 0):
        fail("trick fields")
    if sum(o["trickMask"]) != k or any(o["trickMask"][c] != 1 for c in o["trickCardsOrdered"][:k]):
        fail("trick mask")
    if o["trumpSuitHuman"] != SUITS[o["trumpSuit"]]:
        fail("trump name")
    for mask in ("handMask", "trickMask", "playedMask", "playedByPlayerMaskFlat"):
        if any(x not in (0, 1) for x in o[mask]):
            fail("%s holds values other than 0 and 1" % mask)
    if sum(o["playedByPlayerMaskFlat"]) != sum(o["playedMask"]):
        fail("played masks disagree")


def run(binary, data_dir, hands):
    out = subprocess.run([binary, "--hands", str(hands), "--data-dir", data_dir, "--progress=false"],
                         capture_output=True, text=True, timeout=90)
    if out.returncode != 0:
        sys.exit("hokm-train failed (%d): %s %s" % (out.returncode, out.stdout, out.stderr))
    m = re.search(r"(\d+) samples recorded, (\d+) written", out.stdout)
    if not m or m.group(1) != m.group(2):
        sys.exit("unexpected summary: " + out.stdout)
    return int(m.group(2))


def count_samples(path):
    with open(path, encoding="utf-8") as f:
        return len(json.load(f)["samples"])


def killed_runs(binary, data_dir, path, known):
    """known: samples the file is known to hold. Each round kills a long run
    part way; the next short run must report at least that many before its
    first save, and the file must parse afterwards."""
    for delay in (0.15, 0.4, 0.25):
        proc = subprocess.Popen([binary, "--seconds", "60", "--data-dir", data_dir, "--progress=false"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        out = subprocess.run([binary, "--hands", "1", "--data-dir", data_dir, "--progress=false",
                              "--log-level", "info"], capture_output=True, text=True, timeout=90)
        if out.returncode != 0:
            sys.exit("run after a kill failed: %s %s" % (out.stdout, out.stderr))
        if "could not be used" in out.stderr:
            sys.exit("a file cut off by a kill was set aside instead of repaired: " + out.stderr)
        m = re.search(r"Saved \d+ samples \(Total: (\d+) -> (\d+)\)", out.stderr)
        if not m or int(m.group(1)) < known:
            sys.exit("after a kill the file held %s samples, %d were saved before" % (m and m.group(1), known))
        total = count_samples(path)
        written = int(re.search(r"(\d+) written", out.stdout).group(1))
        if total != int(m.group(1)) + written:
            sys.exit("file holds %d samples, expected %d" % (total, int(m.group(1)) + written))
        known = total
    return known


def check_file(path):
    """Checks one training data file written by someone else (a test)."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    errors = []
    if list(data.keys()) != ["samples"] or not isinstance(data["samples"], list):
        errors.append("top level is not {\"samples\": [...]}")
    else:
        for i, sample in enumerate(data["samples"]):
            check_sample(i, sample, errors)
            if errors:
                break
    if errors:
        sys.exit("\n".join(errors[:20]))
    print("ok: %d samples" % len(data["samples"]))


def window_run(binary, data_dir, path, known):
    """The window mode with every seat played automatically: two hands in an
    offscreen window, their samples appended to the same file."""
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    out = subprocess.run([binary, "--window", "--hands", "2", "--window-frame-rate", "0",
                          "--table-next-hand-delay-seconds", "0", "--data-dir", data_dir],
                         capture_output=True, text=True, timeout=90, env=env)
    if out.returncode != 0:
        sys.exit("hokm-train --window failed (%d): %s %s" % (out.returncode, out.stdout, out.stderr))
    m = re.search(r"(\d+) samples recorded, (\d+) written", out.stdout)
    hands = re.search(r"(\d+) hands", out.stdout)
    if not m or m.group(1) != m.group(2) or not hands or int(hands.group(1)) < 2:
        sys.exit("unexpected window summary: " + out.stdout)
    written = int(m.group(2))
    if count_samples(path) != known + written:
        sys.exit("after the window run the file holds %d samples, expected %d" % (count_samples(path), known + written))
    return written


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--file":
        check_file(sys.argv[2])
        return
    binary = sys.argv[1]
    data_dir = tempfile.mkdtemp(prefix="hokm-train-check-")
    try:
        first = run(binary, data_dir, 6)
        second = run(binary, data_dir, 4)
        path = os.path.join(data_dir, "hokm_training_data.json")
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        errors = []
        if list(data.keys()) != ["samples"] or not isinstance(data["samples"], list):
            errors.append("top level is not {\"samples\": [...]}")
        elif len(data["samples"]) != first + second:
            errors.append("%d samples in the file, %d written" % (len(data["samples"]), first + second))
        else:
            for i, sample in enumerate(data["samples"]):
                check_sample(i, sample, errors)
                if errors:
                    break
        if errors:
            sys.exit("\n".join(errors[:20]))
        total = killed_runs(binary, data_dir, path, first + second)
        total += window_run(binary, data_dir, path, total)
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for i, sample in enumerate(data["samples"]):
            check_sample(i, sample, errors)
            if errors:
                sys.exit("\n".join(errors[:20]))
        print("ok: %d samples from two runs, %d after runs killed part way" % (first + second, total))
    finally:
        shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
