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
# 4 faces: the quad, the same quad turned over (lamina), two fins on edge 0-1;
# then a quad round the middle of the first with a triangular hole.
faces = [[0, 1, 2, 3], [3, 2, 1, 0], [0, 1, 4], [1, 0, 5]]
hand += bytes([len(faces) - 1])
for f in faces:
    hand += bytes([0, 1]) if len(f) == 4 else bytes([1])  # a fourth corner: 0 (extra corners), then 1 of them
    hand += bytes(f) + bytes([1, 0])  # smooth edges, no hole
hand += bytes([1, 1, 1, 1, 1])  # UVs on every face
# The quad and its lamina, then a square around them holding a triangular
# hole: points 4-7 the square, 8-10 the triangle.
pts2 = pts[:4] + [(0, 3, 0), (6, 3, 0), (6, 3, 6), (0, 3, 6), (2, 3, 2), (4, 3, 2), (3, 3, 4)]
holed = bytes([0, len(pts2) - 3]) + bytes(c for p in pts2 for c in p) + bytes([2])
for f in faces[:2]:
    holed += bytes([0, 1]) + bytes(f) + bytes([1, 0])
holed += bytes([0, 1, 4, 5, 6, 7, 1, 3, 0, 10, 9, 8])  # a quad, smooth, a hole of 3 (3 + 0) walked back
holed += bytes([1, 1, 1, 1])

for i in range(TYPES):
    for name, body in (("cube", cube), ("plane", plane), ("hand", hand), ("holed", holed)):
        with open(os.path.join(out, "%02d_%s" % (i, name)), "wb") as f:
            f.write(bytes([0, i]) + body)
