#!/usr/bin/env python3
"""Each planted folder is judged as its case says: loops found with their members, clean
folders passed with their levels."""
import os, subprocess, sys, tempfile

script = sys.argv[1]

# name, {file: [includes]}, loop members expected (empty: clean), levels expected when clean
CASES = [
    ("chain of three",
     {"A.h": [], "B.h": ["lib/A.h"], "B.cpp": ["lib/B.h"], "C.h": ["lib/B.h"], "C.cpp": ["lib/A.h", "lib/C.h"]},
     [], ["level 0: A", "level 1: B", "level 2: C"]),
    ("sources include each other's header",
     {"A.h": [], "A.cpp": ["lib/A.h", "lib/B.h"], "B.h": [], "B.cpp": ["lib/B.h", "lib/A.h"]},
     ["A, B"], []),
    ("loop through a third header",
     {"A.h": ["lib/B.h"], "B.h": [], "B.cpp": ["lib/C.h"], "C.h": ["lib/A.h"], "D.h": ["lib/A.h"]},
     ["A, B, C"], []),
    ("two separate loops",
     {"A.h": ["lib/B.h"], "B.h": ["lib/A.h"], "C.cpp": ["lib/D.h"], "C.h": [], "D.cpp": ["lib/C.h"], "D.h": []},
     ["A, B", "C, D"], []),
    ("same name in another folder is no loop",
     {"A.h": ["other/B.h"], "B.h": [], "B.cpp": ["lib/A.h"]},
     [], ["level 0: A", "level 1: B"]),
    ("bare name in the same folder counts",
     {"A.h": ["B.h"], "B.cpp": ["lib/A.h"], "B.h": []},
     ["A, B"], []),
    ("source including its own header",
     {"A.h": [], "A.cpp": ["lib/A.h"]},
     [], ["level 0: A"]),
]

failures = []
for name, files, expected_loops, expected_levels in CASES:
    with tempfile.TemporaryDirectory() as root:
        lib = os.path.join(root, "lib")
        os.mkdir(lib)
        for f, includes in files.items():
            with open(os.path.join(lib, f), "w") as out:
                out.write("".join(f'#include "{i}"\n' for i in includes))
        r = subprocess.run([sys.executable, script, "--levels", lib], capture_output=True, text=True)
    reported = [line.split("include loop between ", 1)[1] for line in r.stdout.splitlines()
                if "include loop between " in line]
    if sorted(reported) != sorted(expected_loops):
        failures.append(f"{name}: loops {reported}, expected {expected_loops}\n{r.stdout}")
    if (r.returncode != 0) != bool(expected_loops):
        failures.append(f"{name}: exit code {r.returncode}")
    for level in expected_levels:
        if f": {level}\n" not in r.stdout + "\n":
            failures.append(f"{name}: missing '{level}' in\n{r.stdout}")

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
