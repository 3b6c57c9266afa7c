"""The MTL text of the effect models' flat colours, shared by seals.py and
spells.py."""

import os


def write_mtl(out, name, title, materials):
    """Writes out/name: the title as a comment, then each material of the
    {name: (r, g, b)} dict in order."""
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name), "w") as f:
        f.write("# %s\n" % title)
        for material, (r, g, b) in materials.items():
            f.write("newmtl %s\nKd %.2f %.2f %.2f\n\n" % (material, r, g, b))
