#!/usr/bin/python3
"""Plays battles with the catalogue's statistics and prints how they go.

Usage: tools/balance.py [--runs N] [--catalogue FILE]

Each battle follows the game's battle rules frame by frame at 30 frames per second: every living
stack charges by a random whole number from agility - 2 to agility + 2, divided by 10, until 80;
a charged enemy hits a random living party stack at once with its attack; a charged party stack
waits for the player, who needs REACTION frames per order and gives one order at a time, and
its blow of a random whole number from attack to attack x soldiers lands when its attack
sequence ends. A blow loses the defender's defence x soldiers, does at least 1, takes whole
soldiers off and then hit points. The simulated player always strikes the living enemy stack
with the fewest hit points left.

The figures tell whether the catalogue makes battles winnable but not trivial.
"""

import argparse
import os
import random
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FPS = 30
READY = 80
REACTION = 24  # frames the player takes to touch a stack, an action button and an enemy
TIME_LIMIT = 3 * 60 * FPS

PARTIES = {
    "Human start": [("Valkyrie", 20), ("Archer", 2)],
    "Imp start": [("Archer", 20), ("Archer", 2)],
    "Golem start": [("CogGolem", 20), ("Archer", 2)],
    "Human with reserves": [("Valkyrie", 20), ("Archer", 2), ("DemonMother", 50), ("FireGolem", 2)],
}

GROUPS = [
    "Slime:4",
    "Goblin:3",
    "Goblin:2, Wolf:1",
    "Wolf:3",
    "Skeleton:4, Goblin:3",
    "Troll:1, Skeleton:2",
    "FireGolem:2, DemonMother:1",
    "Wolf:5, Troll:1",
]


class Stack:
    def __init__(self, kind, count, anim_frames):
        self.name = kind["name"]
        self.atk, self.defense, self.agi = kind["attack"], kind["defense"], kind["agility"]
        self.max_hp = kind["max_hp"]
        self.hp = self.max_hp
        self.count = count
        self.start = count
        self.timer = 0.0
        self.dead = False
        self.anim = anim_frames  # frames of one pass of the own "attack" sequence

    def charge(self, rng):
        self.timer += rng.randint(self.agi - 2, self.agi + 2) / 10

    def take(self, dmg):
        dmg = max(dmg - self.defense * self.count, 1)
        if dmg > self.max_hp:
            self.count -= dmg // self.max_hp
            dmg %= self.max_hp
        self.hp -= dmg
        if self.count <= 0:
            self.dead = True
            return
        if self.hp <= 0:
            if self.count > 1:
                self.count -= 1
                self.hp += self.max_hp
            else:
                self.dead = True

    def health(self):
        return (self.count - 1) * self.max_hp + self.hp


def load(catalogue):
    db = sqlite3.connect(":memory:")
    with open(catalogue, encoding="utf-8") as f:
        db.executescript(f.read())
    db.row_factory = sqlite3.Row
    kinds = {r["name"]: dict(r) for r in db.execute("SELECT * FROM units_unit")}
    anim = {}
    for r in db.execute("SELECT u.name AS kind, a.time, a.loop_count FROM units_unitanimation a "
                        "JOIN units_unit u ON u.id = a.unit_id WHERE a.name = 'attack' "
                        "AND a.is_dmg_animation = 0"):
        anim[r["kind"]] = max(1, round(r["time"] * max(1, r["loop_count"]) * FPS / 1000))
    return kinds, anim


def battle(kinds, anim, party_spec, group, rng):
    party = [Stack(kinds[k], n, anim[k]) for k, n in party_spec]
    enemies = []
    for token in group.split(","):
        k, n = token.strip().split(":")
        enemies.append(Stack(kinds[k], int(n), anim[k]))
    ready = []  # party stacks charged and waiting for an order, in the order they charged
    pending = []  # (frame the blow lands, attacker, target)
    busy_until = 0
    for frame in range(TIME_LIMIT):
        for e in enemies:
            if e.dead:
                continue
            e.charge(rng)
            if e.timer >= READY:
                living = [p for p in party if not p.dead]
                if living:
                    rng.choice(living).take(e.atk)
                e.timer = 0
        if all(e.dead for e in enemies):
            return True, frame, party
        for p in party:
            if p.dead or p in ready:
                continue
            p.charge(rng)
            if p.timer >= READY:
                ready.append(p)
        if all(p.dead for p in party):
            return False, frame, party
        for when, attacker, target in [x for x in pending if x[0] == frame]:
            pending.remove((when, attacker, target))
            if not target.dead and not attacker.dead:
                target.take(rng.randint(attacker.atk, attacker.atk * attacker.count))
        ready = [p for p in ready if not p.dead]
        if ready and frame >= busy_until:
            attacker = ready.pop(0)
            living = [e for e in enemies if not e.dead]
            if not living:
                continue
            target = min(living, key=lambda e: e.health())
            attacker.timer = 0
            busy_until = frame + REACTION
            pending.append((frame + REACTION + attacker.anim, attacker, target))
    return False, TIME_LIMIT, party


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--catalogue", default=os.path.join(HERE, os.pardir, "assets", "catalogue.sql"))
    args = parser.parse_args(argv[1:])
    kinds, anim = load(args.catalogue)
    print("%-22s %-28s %6s %8s %14s" % ("party", "enemy group", "won", "seconds", "soldiers lost"))
    for pname, pspec in PARTIES.items():
        for group in GROUPS:
            rng = random.Random(1234)
            wins, frames, lost = 0, 0, 0
            for _ in range(args.runs):
                won, f, party = battle(kinds, anim, pspec, group, rng)
                wins += won
                frames += f
                lost += sum(p.start - (0 if p.dead else p.count) for p in party)
            print("%-22s %-28s %5d%% %8.1f %14.1f" % (pname, group, 100 * wins // args.runs,
                                                      frames / args.runs / FPS, lost / args.runs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
