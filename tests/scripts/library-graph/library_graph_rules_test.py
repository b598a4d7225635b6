#!/usr/bin/env python3
"""Each layering rule catches its planted wrong link, and a clean graph passes."""
import subprocess, sys

script, here = sys.argv[1], sys.argv[2]


def check(dot):
    r = subprocess.run([sys.executable, script, "--check", "--dot", f"{here}/{dot}"],
                       capture_output=True, text=True)
    return r.returncode, r.stderr


failures = []
rc, err = check("clean.dot")
if rc != 0:
    failures.append(f"clean graph refused: {err}")

rc, err = check("planted.dot")
expected = [
    # core unit library linking its module's views (and so Qt6::Widgets)
    "core library OzyClient_Clinic reaches Qt6::Widgets: OzyClient_Clinic -> OzyClient_Classes_Views",
    # one module linking another module's views
    "module OzyClient_Hosp_Views links another module's views library OzyClient_Clinic_Views",
    # a platform library linking the framework
    "platform library ozy_dataaccess links the framework or client library App_Function",
]
if rc == 0:
    failures.append("planted graph accepted")
for e in expected:
    if e not in err:
        failures.append(f"missing: {e}\n--- got:\n{err}")
if err.count("library-graph:") != len(expected):
    failures.append(f"expected exactly {len(expected)} problems, got:\n{err}")

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
