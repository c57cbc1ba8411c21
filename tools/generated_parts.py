"""What the generators under tools/ share: the marked parts of checked-in files they write, and
the --check run that names every stale file instead of writing it.

A generated part stands between a BEGIN line and an END line (each in the file's own comment
syntax); everything outside the parts is hand-written and left as it is.
"""

import pathlib


class GenerationError(Exception):
    """A source or a target file the generator cannot work with."""


def markers(source, generator):
    """The texts of the BEGIN and END lines of the parts that generator writes from source."""
    return f"BEGIN generated from {source} by {generator}, do not edit", "END generated"


def replaced_parts(text, begin, end, parts, path):
    """The text with each part between a line `begin` and a line `end` (leading and trailing
    spaces aside) replaced by the next list of lines of parts; the marker lines are kept."""
    result = []
    index = 0
    inside = False
    for line in text.split("\n"):
        stripped = line.strip()
        if stripped == begin.strip():
            if inside or index >= len(parts):
                raise GenerationError(f"{path}: more generated parts than the generator writes, or one not closed")
            result.append(line)
            result += parts[index]
            index += 1
            inside = True
        elif stripped == end.strip():
            if not inside:
                raise GenerationError(f"{path}: an END line without its BEGIN")
            result.append(line)
            inside = False
        elif not inside:
            result.append(line)
    if inside or index != len(parts):
        raise GenerationError(f"{path}: {index} generated parts found, {len(parts)} written; lines '{begin}' ... '{end}'")
    return "\n".join(result)


class Refresh:
    """Writes each file whose text differs from what was generated (with check: only notes it)."""

    def __init__(self, root: pathlib.Path, check: bool):
        self.root = root
        self.check = check
        self.stale = []

    def text(self, relative):
        return (self.root / relative).read_text(encoding="utf-8")

    def put(self, relative, fresh):
        path = self.root / relative
        if not path.exists() or path.read_text(encoding="utf-8") != fresh:
            self.stale.append(relative)
            if not self.check:
                path.write_text(fresh, encoding="utf-8")

    def report(self):
        """Prints what was stale (or written) and gives the exit status: 1 for a stale check."""
        if self.check and self.stale:
            print("stale generated parts (run scripts/generate-docs and commit): " + ", ".join(self.stale))
            return 1
        print(("stale: " if self.check else "written: ") + (", ".join(self.stale) if self.stale else "none"))
        return 0


def check_flag(argv):
    """True for `--check`; any other argument ends the program with its usage."""
    if argv[1:] and argv[1:] != ["--check"]:
        raise SystemExit("usage: generate.py [--check]")
    return argv[1:] == ["--check"]
