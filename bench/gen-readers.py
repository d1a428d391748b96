#!/usr/bin/env python3
"""Inputs of the reader benchmark (scripts/bench-readers.sh): a motion or model file made
n times as long, keeping it a valid file of its format.

  gen-readers.py bvh <in> <out> <n>   the frame lines n times, "Frames:" counting them
  gen-readers.py amc <in> <out> <n>   the samples n times, numbered on
  gen-readers.py htr <in> <out> <n>   each segment's frames n times, numbered on, "NumFrames"
                                      counting them
  gen-readers.py obj <in> <out> <n>   n copies of the model, the indices of each copy's
                                      elements moved past the records before it
  gen-readers.py shape <name> <out> <n>
                                      one of the shapes that cost memory or time out of
                                      proportion to the bytes in a reader written without care,
                                      n units long; 16 units are the size the shape was first
                                      measured at (claim.htr: the "NumFrames" the header
                                      states; the file itself stays 320 bytes or so)
"""
import re
import sys


def bvh(lines, n):
    motion = next(i for i, line in enumerate(lines) if line.strip() == "MOTION")
    frames_at = next(i for i in range(motion, len(lines)) if lines[i].lstrip().startswith("Frames:"))
    time_at = next(i for i in range(frames_at, len(lines)) if lines[i].lstrip().startswith("Frame Time:"))
    count = int(lines[frames_at].split()[1])
    body = lines[time_at + 1:time_at + 1 + count]
    head = lines[:frames_at] + ["Frames: %d\n" % (count * n)] + lines[frames_at + 1:time_at + 1]
    return head + body * n


def amc(lines, n):
    start = next(i for i, line in enumerate(lines) if line.strip() == ":samples") + 1
    samples = []   # (number, lines after it)
    for line in lines[start:]:
        if re.match(r"^\d+\s*$", line):
            samples.append([int(line), []])
        elif samples:
            samples[-1][1].append(line)
    out = lines[:start]
    last = samples[-1][0] if samples else 0
    for copy in range(n):
        for number, body in samples:
            out.append("%d\n" % (number + copy * last))
            out.extend(body)
    return out


def htr(lines, n):
    out = []
    frames = None
    section = []
    def flush():
        if section:
            last = int(section[-1].split()[0])
            for copy in range(n):
                for row in section:
                    fields = row.split(None, 1)
                    out.append("%d%s%s" % (int(fields[0]) + copy * last, "\t", fields[1] if len(fields) > 1 else "\n"))
            section.clear()
    in_motion = False
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("NumFrames"):
            frames = int(stripped.split()[1])
            out.append(re.sub(r"\d+", str(frames * n), line, count=1))
            continue
        if stripped.startswith("["):
            flush()
            name = stripped.strip("[]")
            in_motion = name not in ("Header", "SegmentNames&Hierarchy", "BasePosition", "EndOfFile")
            out.append(line)
            continue
        if in_motion and stripped and not stripped.startswith("#") and re.match(r"^-?\d", stripped):
            section.append(line)
            continue
        flush()
        out.append(line)
    flush()
    return out


def obj(lines, n):
    counts = {"v": 0, "vt": 0, "vn": 0}
    for line in lines:
        word = line.split(None, 1)[0] if line.strip() else ""
        if word in counts:
            counts[word] += 1

    def shifted(line, copy):
        words = line.split()
        refs = []
        for ref in words[1:]:
            parts = ref.split("/")
            for k, key in enumerate(("v", "vt", "vn")):
                if k < len(parts) and parts[k] and not parts[k].startswith("-"):
                    parts[k] = str(int(parts[k]) + copy * counts[key])
            refs.append("/".join(parts))
        return " ".join([words[0]] + refs) + "\n"

    out = []
    for copy in range(n):
        for line in lines:
            if copy and (line.startswith("f ") or line.startswith("l ")):
                out.append(shifted(line, copy))
            else:
                out.append(line)
    return out


# Each shape as a writer of n units.
def claim_htr(f, n):
    f.write("[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 1\n"
            "NumFrames %d\nDataFrameRate 60\nEulerRotationOrder ZYX\nCalibrationUnits mm\n"
            "RotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n"
            "[SegmentNames&Hierarchy]\nS0\tGLOBAL\n[BasePosition]\nS0\t0\t0\t0\t0\t0\t0\t1\n"
            "[S0]\n1\t1\t2\t3\t4\t5\t6\t1\n[EndOfFile]\n" % (1250000 * n))


def groups_obj(f, n):
    # As many groups as vertices grow with n: one group line, then the vertices.
    f.write("g " + " ".join("g%d" % i for i in range(5000 * n // 16)) + "\n")
    f.write("v 0 0 0\n" * (20000 * n // 16))


def tiny_obj(f, n):
    count = 300000 * n
    f.write("v 0 0 0\n" * count)
    f.write("f 1 1 1\n" * count)


def nochan_bvh(f, n):
    count = 600000 * n
    f.write("HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 0\n\tEnd Site\n\t{\n"
            "\t\tOFFSET 0 1 0\n\t}\n}\nMOTION\nFrames: %d\nFrame Time: 0.01\n" % count)
    f.write("\n" * count)


def zeros_amc(f, n):
    f.write(":fully-specified\n:degrees\n")
    bones = "".join("n%d 0 0 0\n" % k for k in range(10))
    for s in range(1, 6250 * n + 1):
        f.write("%d\nroot 0 0 0 0 0 0\n" % s + bones)


def dense_amc(f, n):
    f.write(":FULLY-SPECIFIED\n:DEGREES\n")
    for s in range(1, 1875 * n + 1):
        f.write("%d\nroot %s\n" % (s, " ".join("%.4f" % (((s * 7 + i) % 2000) / 100 - 10) for i in range(6))))
        f.write("".join("n%d %s\n" % (k, " ".join("%.4f" % (((s + k + i) % 3000) / 100 - 15) for i in range(3)))
                        for k in range(28)))


def chan_amc(f, n):
    f.write(":version 2.1\n:fully-specified-by-channel\n:samples\n1\nroot ")
    f.write(" ".join("C%d=%d" % (i, i) for i in range(50000 * n)))
    f.write("\n")


SHAPES = {"claim.htr": claim_htr, "groups.obj": groups_obj, "tiny.obj": tiny_obj,
          "nochan.bvh": nochan_bvh, "zeros.amc": zeros_amc, "dense.amc": dense_amc,
          "chan.amc": chan_amc}


def main():
    kind, source, target, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    if kind == "shape":
        with open(target, "w", newline="") as f:
            SHAPES[source](f, n)
        return
    with open(source, newline="") as f:
        lines = f.readlines()
    made = {"bvh": bvh, "amc": amc, "htr": htr, "obj": obj}[kind](lines, n)
    with open(target, "w", newline="") as f:
        f.writelines(made)


if __name__ == "__main__":
    main()
