#!/usr/bin/python3
"""Writes web_request_fuzzer's dictionary: fuzz/web_request.dict and then every name of
docs/catalogue.json, as a path segment and as a JSON key, so that each fact stays in one
place. Usage: web_request_dict.py OUTPUT"""
import json
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parent.parent
lines = [(root / "fuzz" / "web_request.dict").read_text()]
lines.append("# The settings and states of docs/catalogue.json.")
for entry in json.loads((root / "docs" / "catalogue.json").read_text())["entries"]:
    name = entry["name"]
    lines.append(f'"{name}"')
    lines.append(f'"\\"{name}\\":"')
pathlib.Path(sys.argv[1]).write_text("\n".join(lines) + "\n")
