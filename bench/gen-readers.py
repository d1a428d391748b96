#!/usr/bin/env python3
"""Inputs of the reader benchmark (scripts/bench-readers.sh): a motion or model file made
n times as long, keeping it a valid file of its format.

  gen-readers.py bvh <in> <out> <n>   the frame lines n times, "Frames:" counting them
  gen-readers.py amc <in> <out> <n>   the samples n times, numbered on
  gen-readers.py htr <in> <out> <n>   each segment's frames n times, numbered on, "NumFrames"
                                      counting them
  gen-readers.py obj <in> <out> <n>   n copies of the model, the indices of each copy's
                                      elements moved past the records before it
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


def main():
    kind, source, target, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(source, newline="") as f:
        lines = f.readlines()
    made = {"bvh": bvh, "amc": amc, "htr": htr, "obj": obj}[kind](lines, n)
    with open(target, "w", newline="") as f:
        f.writelines(made)


if __name__ == "__main__":
    main()
