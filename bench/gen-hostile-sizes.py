#!/usr/bin/env python3
"""Writes a large animation description for the makemirror size benchmark.

gen-hostile-sizes.py <case> <n> <directory>

Writes <directory>/<case>.anm and the files it names. The cases:

  asf-chain          an ASF skeleton of <n> bones in one chain below the root, with a
                     one-sample AMC
  asf-flat           an ASF skeleton of <n> bones, all children of the root, with an AMC
  htr-chain          an HTR file of <n> segments in one chain, two frames
  bvh-flat           a BVH file of <n> joints below the root (BVH nesting is bounded)
  model              a model of <n> bodies (a root and two mirrored chains) and its mapping
  userdata           a small model and a description with <n> distinct user-data tags
  userdata-numbered  the same with tags that end in a number (TAG1, TAG2 ...)
  userdata-dotted    the same with tags one level down (USER.TAG_A, USER.TAG_B ...)

The bones, segments and bodies are named in left and right pairs (l_b1, r_b1, l_b2 ...),
so that makemirror pairs every one of them.
"""
import os
import sys


def side_name(i):
    """The name of node i (1-based): l_b1, r_b1, l_b2, r_b2 ..."""
    return "%s_b%d" % ("l" if i % 2 else "r", (i + 1) // 2)


def letters(i):
    """A tag word without digits for i >= 0: A, B, ... Z, BA, BB ..."""
    out = ""
    while True:
        out = chr(ord("A") + i % 26) + out
        i //= 26
        if i == 0:
            return out


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def asf(n, chain):
    out = [":version 2.10\n:name big\n:units\n  mass kg\n  length in\n  angle deg\n",
           ":root\n  id 1\n  name root\n  axis XYZ\n  order tx ty tz rx ry rz\n",
           "  position 0 36 0\n  orientation 0 0 0\n:bonedata\n"]
    for i in range(1, n + 1):
        x = 1 if i % 2 else -1
        out.append("  begin\n    id %d\n    name %s\n    direction %d -1 0\n    length 1\n"
                   "    axis 0 0 0 XYZ\n    dof rx ry rz\n  end\n" % (i + 1, side_name(i), x))
    out.append(":hierarchy\n  begin\n")
    if chain:
        # root -> l_b1 -> r_b1 -> l_b2 ...: each node's parent is the one before it.
        out.append("    root %s\n" % side_name(1))
        for i in range(2, n + 1):
            out.append("    %s %s\n" % (side_name(i - 1), side_name(i)))
    else:
        for first in range(1, n + 1, 50):
            names = " ".join(side_name(i) for i in range(first, min(n, first + 49) + 1))
            out.append("    root %s\n" % names)
    out.append("  end\n")
    return "".join(out)


def amc(n):
    out = [":version 2.1\n:samples-per-second 30\n:fully-specified-by-channel\n:samples\n1\n",
           "root tx=0 ty=36 tz=0 rx=0 ry=0 rz=0\n"]
    out.extend("%s rx=0 ry=0 rz=0\n" % side_name(i) for i in range(1, n + 1))
    return "".join(out)


def htr(n):
    out = ["[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments %d\n" % n,
           "NumFrames 2\nDataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits cm\n",
           "RotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.000000\n",
           "[SegmentNames&Hierarchy]\n"]
    for i in range(1, n + 1):
        out.append("%s\t%s\n" % (side_name(i), "GLOBAL" if i == 1 else side_name(i - 1)))
    out.append("[BasePosition]\n")
    for i in range(1, n + 1):
        out.append("%s\t%d\t1\t0\t0\t0\t0\t1\n" % (side_name(i), 1 if i % 2 else -1))
    for i in range(1, n + 1):
        out.append("[%s]\n1\t0\t0\t0\t0\t0\t0\t1\n2\t0\t0\t0\t5\t10\t15\t1\n" % side_name(i))
    out.append("[EndOfFile]\n")
    return "".join(out)


def bvh(n):
    """A root with n joints below it, each with an end site, and one frame."""
    out = ["HIERARCHY\nROOT hips\n{\n\tOFFSET 0 36 0\n",
           "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"]
    for i in range(1, n + 1):
        out.append("\tJOINT %s\n\t{\n\t\tOFFSET %d 0 0\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
                   "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 -1 0\n\t\t}\n\t}\n" % (side_name(i), 1 if i % 2 else -1))
    out.append("}\nMOTION\nFrames: 1\nFrame Time: 0.033333\n")
    out.append(" ".join(["0"] * (6 + 3 * n)) + "\n")
    return "".join(out)


def model(n):
    """A root and two chains below it: l_b1 -> l_b2 ... and r_b1 -> r_b2 ... (and a tail)."""
    out = ["Zel Graphic Model File\nv2.00\n",
           "BODY {\n  NAME: root\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 36 0\n"
           "    ROTATION: 0 0 0 X Y Z\n  }\n  PARENT_NAME: GLOBAL\n}\n"]
    for i in range(1, n):
        if i == n - 1 and i % 2:
            # An odd body out hangs from the root without a twin.
            out.append("BODY {\n  NAME: tail\n  ID: %d\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n"
                       "    ROTATION: 0 0 0 X Y Z\n  }\n  PARENT_NAME: root\n}\n" % (i + 1))
            break
        k = (i + 1) // 2
        parent = "root" if k == 1 else "%s_b%d" % ("l" if i % 2 else "r", k - 1)
        x = 1 if i % 2 else -1
        out.append("BODY {\n  NAME: %s\n  ID: %d\n  COORDINATE_SYSTEM {\n    TRANSLATION: %d -1 0\n"
                   "    ROTATION: 0 0 0 X Y Z\n  }\n  PARENT_NAME: %s\n}\n"
                   % (side_name(i), i + 1, x if k == 1 else 0, parent))
    return "".join(out)


def mapping(n):
    """Six variables for the root, three rotations for every other body."""
    out = ["Zel Graphic Mapping File\nv1.0\n%d\n%d\n" % (6 + 3 * (n - 1), n),
           "1\n1 2 3 6 5 4\n1\n2\n3\n4\n5\n6\n"]
    for i in range(1, n):
        v = 7 + 3 * (i - 1)
        out.append("%d\n1 2 3 6 5 4\n0\n0\n0\n%d\n%d\n%d\n" % (i + 1, v, v + 1, v + 2))
    return "".join(out)


HEADER = "Zel Animation File\nv1.00\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    case, n, directory = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    anm = os.path.join(directory, case + ".anm")
    if case in ("asf-chain", "asf-flat"):
        write(os.path.join(directory, case + ".asf"), asf(n, case == "asf-chain"))
        write(os.path.join(directory, case + ".amc"), amc(n))
        write(anm, HEADER + "ASF: %s.asf\nAMC: %s.amc\n" % (case, case))
    elif case == "htr-chain":
        write(os.path.join(directory, case + ".htr"), htr(n))
        write(anm, HEADER + "HTR: %s.htr\n" % case)
    elif case == "bvh-flat":
        write(os.path.join(directory, case + ".bvh"), bvh(n))
        write(anm, HEADER + "BVH: %s.bvh\n" % case)
    elif case == "model":
        write(os.path.join(directory, case + ".mdl"), model(n))
        write(os.path.join(directory, case + ".map"), mapping(n))
        write(anm, HEADER + "MODEL: %s.mdl\nMAPPING: %s.map\n" % (case, case))
    elif case.startswith("userdata"):
        write(os.path.join(directory, case + ".mdl"), model(5))
        write(os.path.join(directory, case + ".map"), mapping(5))
        if case == "userdata":
            tags = ("TAG_%s: value %d\n" % (letters(i), i) for i in range(n))
        elif case == "userdata-numbered":
            tags = ("TAG%d: value %d\n" % (i + 1, i) for i in range(n))
        elif case == "userdata-dotted":
            tags = ("USER.TAG_%s: value %d\n" % (letters(i), i) for i in range(n))
        else:
            sys.exit("unknown case " + case)
        write(anm, HEADER + "MODEL: %s.mdl\nMAPPING: %s.map\n" % (case, case) + "".join(tags))
    else:
        sys.exit("unknown case " + case)


if __name__ == "__main__":
    main()
