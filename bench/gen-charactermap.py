#!/usr/bin/env python3
"""Writes a large character map for the benchmark.

gen-charactermap.py <bodies> <output.cm> [<includes>] [variables]

Every pass and expression kind appears: global scalar, vector, rotation variables and
variable groups, a DEFINE_VARIABLES pass, copy-motion passes with explicit and interactive
translation, rotation, degree-of-freedom, attribute, position and orientation expressions
(keys, ranges and expressions in channels), IK passes with position, orientation, floor
and limit goals, transform weights and unaffected bodies, and the map-wide rules. With
<includes> > 0 the bodies are spread over that many included files (each with a SUFFIX),
written beside the output and named after it. With "variables" every body also gets one
small global scalar variable of its own (thousands of variables for the name checks).
"""
import os
import sys

HEADER = "Zel Character Map File\nv1.00\n"


def vec(name, x, y, z, ind):
    return "%s%s {\n%s  X: %s\n%s  Y: %s\n%s  Z: %s\n%s}\n" % (ind, name, ind, x, ind, y, ind, z, ind)


def channel_block(ind, i):
    lines = ["SCALING_PERCENT {", "  TYPE: INTERACTIVE", "  RANGE {", "    MIN: 0", "    MAX: 200",
             "    ENFORCE: YES", "  }", "  VALUE: 100", "  KEY {", "    TIME: 0", "    VALUE: %d" % (i % 97),
             "    TANGENTS {", "      TYPE: spline", "    }", "  }", "}"]
    return "".join(ind + line + "\n" for line in lines)


def motion_body(b, n):
    t = "b%d" % b
    s = "b%d" % ((b + 1) % n)
    ind = "        "
    out = ["  BODY {\n    TARGET: %s\n    EXPR {\n" % t]
    out.append('      EXPLICIT {\n        VALUE: "rx = gain%d * %s.rx + T:%s.ry * 0.5 + w%d"\n        DISABLED: NO\n      }\n'
               % (b % 50, s, t, b % 20))
    out.append("      INTERACTIVE {\n        TYPE: trans\n        SOURCE_BODY: %s\n" % s + vec("PRE_OFFSET", 1, 2, 3, ind)
               + channel_block(ind, b) + "        COMPOSITE {\n          TYPE: ADD\n          PERCENT: 50\n        }\n"
               "        DISABLED: NO\n      }\n")
    out.append("      INTERACTIVE {\n        TYPE: rot\n        SOURCE_BODY: %s\n        TARGET_AXIS_MAPPING: Y -X Z\n"
               "        DISABLED: NO\n      }\n" % s)
    out.append("      INTERACTIVE {\n        TYPE: ry\n        SOURCE_BODY {\n          SAME_AS_TARGET: true\n        }\n"
               "        OFFSET: 0.25\n        DISABLED: NO\n      }\n")
    out.append("      INTERACTIVE {\n        TYPE: blend%d\n        SOURCE_BODY: %s\n        OFFSET {\n          TYPE: EXPLICIT\n"
               "          VALUE: 0\n          EXPRESSION: %s.tx * gain%d\n        }\n        DISABLED: NO\n      }\n"
               % (b % 7, s, s, b % 50))
    out.append("      INTERACTIVE {\n        TYPE: pos\n        SOURCE_BODY: %s\n        RELATIVE_SOURCE_BODY: b0\n"
               "        OFFSET {\n          COORDINATE_SYSTEM: %s\n          X: 0\n          Y: 1\n          Z: 0\n        }\n"
               "        DISABLED: NO\n      }\n" % (s, "Global" if b % 2 else s))
    out.append("      INTERACTIVE {\n        TYPE: orient\n        SOURCE_BODY: %s\n" % s
               + vec("GLOBAL_OFFSET", 0, 90, 0, ind)
               + "        DEFORMER {\n          CURVE_VARIABLE: bend\n        }\n        DISABLED: NO\n      }\n")
    out.append("    }\n  }\n")
    return "".join(out)


def ik_body(b, n):
    t = "b%d" % b
    s = "b%d" % ((b + 1) % n)
    ind = "        "
    return ("  BODY {\n    TARGET: %s\n    EXPR {\n" % t
            + "      INTERACTIVE {\n        TYPE: pos\n        SOURCE_BODY: %s\n        RELATIVE_TARGET_BODY: b0\n" % s
            + vec("TARGET_POSITION", 0, 0, 1, ind) + "        WEIGHT: 0.5\n        DISABLED: NO\n      }\n"
            + "      INTERACTIVE {\n        TYPE: orient\n        SOURCE_BODY: %s\n        WEIGHT: 1\n        DISABLED: NO\n      }\n" % s
            + "      INTERACTIVE {\n        TYPE: floor\n        HEIGHT: 2\n        WEIGHT: 1\n        DISABLED: NO\n      }\n"
            + "      INTERACTIVE {\n        TYPE: limitRY\n        LOWER {\n          VALUE: -1\n        }\n"
              "        UPPER {\n          VALUE: 1\n        }\n        DISABLED: NO\n      }\n"
            + '      EXPLICIT {\n        VALUE: "ikPos(%s.pos + T:%s.pos * w%d)"\n        WEIGHT: 0.25\n        DISABLED: NO\n      }\n'
            % (s, t, b % 20)
            + "    }\n  }\n")


def variables(count_scalars, prefix):
    out = []
    for i in range(count_scalars):
        out.append("VARIABLE {\n  NAME: %s%d\n  TYPE: SCALAR\n  VALUE: %d\n}\n" % (prefix, i, i))
    out.append("VARIABLE {\n  NAME: aim\n  TYPE: VECTOR\n  VALUE {\n    TYPE: EXPLICIT\n"
               "    EXPRESSION: b1.pos - T:b0.pos * gain1\n    X: 0\n    Y: 0\n    Z: 0\n  }\n}\n")
    out.append("VARIABLE {\n  NAME: turn\n  TYPE: ROTATION\n  VALUE {\n    TYPE: INTERACTIVE\n    X: 0\n    Y: 90\n"
               "    Z: 0\n  }\n}\n")
    out.append('VARIABLE_GROUP {\n  DESCRIPTION: "arms"\n  NAME: arms\n  VARIABLE {\n    NAME: elbow\n    TYPE: SCALAR\n'
               "    VALUE: 1\n  }\n}\n")
    return "".join(out)


def passes(first, last, n):
    out = ['DEFINE_VARIABLES {\n  PASS_NAME: "Pre"\n']
    for i in range(20):
        out.append("  VARIABLE {\n    NAME: w%d\n    TYPE: SCALAR\n    VALUE: %d\n  }\n" % (i, i))
    out.append("}\n")
    half = first + (last - first) // 2
    for name, lo, hi in (("Upper", first, half), ("Lower", half, last)):
        out.append('COPY_MOTION {\n  PASS_NAME: "%s"\n' % name)
        out.extend(motion_body(b, n) for b in range(lo, hi))
        out.append("  DISABLED: NO\n}\n")
    out.append('COPY_MOTION {\n  PASS_NAME: "Empty"\n  DISABLED: NO\n}\n')
    out.append('APPLY_IK {\n  PASS_NAME: "Legs"\n  ACCURACY: 5\n')
    out.extend(ik_body(b, n) for b in range(first, last, 4))
    out.append("  BODY_TRANSFORM_WEIGHTS {\n")
    for b in range(first, last, 4):
        out.append("    NAME: b%d\n    WEIGHTS {\n      RX 1 RY 2 TZ 3\n    }\n" % b)
    out.append("  }\n  UNAFFECTED_BODIES {\n")
    out.extend("    b%d\n" % b for b in range(first + 1, last, 8))
    out.append("  }\n  DISABLED: NO\n}\n")
    return "".join(out)


RULES = ("APPLY_TIMECODE {\n  COPY_SOURCE_STREAM {\n    TARGET_NAME: face\n    SOURCE_NAME: clock\n  }\n"
         "  CLEAR_TARGET_STREAM: spare\n}\n"
         "TRANSFER_FRAME_TAG {\n  PATTERN: step*\n  METHOD: Transfer\n}\n"
         "BODY_CONSTANT_OVERRIDE_MAPS {\n  TARGET_BODY_NAME: b0\n  CONSTANT {\n    NAME: length\n"
         "    MAP_METHOD: CopyValueFromSource\n  }\n}\n"
         "ASF_ROOT_SCALING {\n  SET_SCALE_FACTOR {\n    TARGET_ROOT_BODY: b0\n    SCALE_FACTOR: 2\n  }\n}\n")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bodies = int(sys.argv[1])
    output = sys.argv[2]
    includes = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    per_body = len(sys.argv) > 4 and sys.argv[4] == "variables"
    globals_text = variables(50, "gain") + ("".join(
        "VARIABLE {\n  NAME: v%d\n  TYPE: SCALAR\n  VALUE: %d\n}\n" % (i, i % 10) for i in range(bodies))
        if per_body else "")
    if includes <= 0:
        with open(output, "w") as f:
            f.write(HEADER + globals_text + passes(0, bodies, bodies) + RULES)
        return
    stem = os.path.splitext(output)[0]
    top = [HEADER, globals_text, RULES]
    step = (bodies + includes - 1) // includes
    for k in range(includes):
        name = "%s-part%d.cm" % (stem, k)
        with open(name, "w") as f:
            f.write(HEADER + passes(k * step, min(bodies, (k + 1) * step), bodies))
        top.append("INCLUDE {\n  FILE_NAME: %s\n  SUFFIX: _p%d\n}\n" % (os.path.basename(name), k))
    with open(output, "w") as f:
        f.write("".join(top))


if __name__ == "__main__":
    main()
