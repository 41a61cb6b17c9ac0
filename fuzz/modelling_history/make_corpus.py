#!/usr/bin/env python3
"""Seeds for fuzz_modelling_history: one node of each type (by its place in
the sorted list of chain types; indices past the list wrap round) on a cube,
on a plane and on a hand mesh with a lamina face and a fin. Run from this
folder: python3 make_corpus.py corpus"""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "corpus"
os.makedirs(out, exist_ok=True)
TYPES = 48  # more than the host has node types today

# Primitive: "not a hand mesh" (1), which primitive, subdivisions 2 (3 - 1),
# other attributes left alone (1).
cube = bytes([1, 0, 3, 1])
plane = bytes([1, 1, 3, 1])
# Hand mesh (0): 6 points, 7 coordinates per axis (0..6 -> -1.5..1.5).
pts = [(1, 3, 1), (5, 3, 1), (5, 3, 5), (1, 3, 5), (3, 5, 3), (3, 1, 3)]
hand = bytes([0, 6 - 3]) + bytes(c for p in pts for c in p)
# 4 faces: the quad, the same quad turned over (lamina), two fins on edge 0-1.
faces = [[0, 1, 2, 3], [3, 2, 1, 0], [0, 1, 4], [1, 0, 5]]
hand += bytes([len(faces) - 1])
for f in faces:
    hand += bytes([0, 1]) if len(f) == 4 else bytes([1])  # a fourth corner: 0 (extra corners), then 1 of them
    hand += bytes(f) + bytes([1])
hand += bytes([1, 1, 1, 1, 1])  # UVs on every face

for i in range(TYPES):
    for name, body in (("cube", cube), ("plane", plane), ("hand", hand)):
        with open(os.path.join(out, "%02d_%s" % (i, name)), "wb") as f:
            f.write(bytes([0, i]) + body)
