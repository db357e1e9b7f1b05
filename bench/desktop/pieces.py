#!/usr/bin/env python3
"""Writes a content folder whose first scene is a field of static pieces, for the desktop frame
benchmark (scripts/bench): CASE is inN (N boxes in view) or inN+behindM (also M boxes behind
the camera). Usage: pieces.py CASE CONTENT_DIR OUT_DIR"""
import os, shutil, sys

case, content, out = sys.argv[1], sys.argv[2], sys.argv[3]
in_view, behind = 0, 0
for part in case.split("+"):
    if part.startswith("in"):
        in_view = int(part[2:])
    elif part.startswith("behind"):
        behind = int(part[6:])

# Copies (the content is small; the program reads no file through a link).
for name in os.listdir(content):
    if name in ("settings.yaml", "scenes"):
        continue
    src, dst = os.path.join(content, name), os.path.join(out, name)
    if os.path.isdir(src):
        shutil.copytree(src, dst)
    else:
        shutil.copy(src, dst)
os.makedirs(os.path.join(out, "scenes"))
open(os.path.join(out, "settings.yaml"), "w").write("format: 1\nscenes:\n  - Pieces\n")

colours = ["[0.5, 0.47, 0.4]", "[0.4, 0.38, 0.33]", "[0.55, 0.4, 0.25]", "[0.45, 0.33, 0.2]"]
lines = [
    "format: 1",
    "render: {sky_top: [0.35, 0.55, 0.85], sky_bottom: [0.78, 0.84, 0.9], ambient: [0.35, 0.35, 0.4]}",
    "objects:",
    "  - {name: Sun, rotation: [50, 150, 0], components: [{class: Light, type: directional, intensity: 1}]}",
    "  - {name: Camera, position: [0, 8, -4], rotation: [14, 0, 0], components: [{class: Camera, field_of_view: 60}]}",
    "  - {name: Ground, position: [0, -0.1, 60], scale: [240, 0.2, 400], mesh: {shape: box, color: [0.35, 0.45, 0.3]},"
    " collider: {shape: box}}",
    "  - name: Pieces",
    "    children:",
]


def grid(n, x0, x1, z0, z1, prefix):
    side = max(1, int(round(n ** 0.5)))
    rows = (n + side - 1) // side
    k = 0
    for r in range(rows):
        for c in range(side):
            if k == n:
                return
            x = x0 + (x1 - x0) * (c + 0.5) / side
            z = z0 + (z1 - z0) * (r + 0.5) / rows
            lines.append("      - {name: %s%d, position: [%.2f, 0.6, %.2f], scale: [0.8, 1.2, 0.8], "
                         "mesh: {shape: box, color: %s}, collider: {shape: box}}" % (prefix, k, x, z, colours[k % 4]))
            k += 1


# In view: a wedge-shaped field ahead, kept inside the 60 degree view.
grid(in_view, -30, 30, 55, 110, "V")
# Behind the camera, well outside the view and the shadow map's reach.
grid(behind, -100, 100, -200, -60, "B")
open(os.path.join(out, "scenes", "Pieces.yaml"), "w").write("\n".join(lines) + "\n")
