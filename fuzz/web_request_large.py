#!/usr/bin/python3
"""Writes web_request_fuzzer's two inputs at the service's body limit into a folder: a restore
preview whose body is exactly 1 MiB (answered) and one a byte longer (413). They are made here
rather than kept in the tree, and kept out of the seeds, as every mutation of a 1 MiB input
costs as much as its size. Usage: web_request_large.py FOLDER"""
import pathlib
import sys

LIMIT = 1 << 20
HEAD = (b"POST\n/api/v1/controllers/SIM00001/restore/preview\nhost: 127.0.0.1:8077\n"
        b"authorization: Bearer @TOKEN@\ncontent-type: application/json\n\n")
START = b'{"format":"kvx7ctl-backup","version":1,"settings":{"out-span":{"1":2.0}},"note":"'
END = b'"}'

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
for name, size in (("largest", LIMIT), ("too-large", LIMIT + 1)):
    body = START + b"x" * (size - len(START) - len(END)) + END
    assert len(body) == size
    (folder / name).write_bytes(HEAD + body)
