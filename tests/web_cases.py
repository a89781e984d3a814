"""The rows of the console tests that the page's tests run too, as JSON on
standard output, the bytes as Latin-1 text.

    web_cases.py          the rows that the browser tests type, and each
                          program's prompts: {rows: [{program, name, input,
                          output, status}], prompts: {program: [prompt]}}
    web_cases.py --every  every row whose input is bytes that a terminal
                          could give, with the output and exit status 0
                          that it expects (the textbook programs' tests
                          follow them all): [{program, name, input, output}]

Typed at the page's terminal, each row must give the same standard output
and exit status as on the console; a program waits for input only right
after one of its prompts."""

import json
import sys

import harness
import test_findkey
import test_fixed
import test_spaceamp

ROWS = {
    "findkey": (test_findkey.DIALOGUE + test_findkey.READING, [
        "count 0 asks for nothing",
        "the key second of three",
        "no key among near values",
        "all on one line, no newline at the end",
        "a count that cannot be read stays 5",
        "input ends after the count",
        "input ends inside the last number",
        "empty input: count 5, every read fails",
    ]),
    "spaceamp": (test_spaceamp.LINES, [
        "spaces between words",
        "an empty line",
        "leading, trailing and repeated spaces",
        "a line of 188 bytes",
        "no newline at the end",
        "empty input",
    ]),
    "evenloop": (test_fixed.GROUPS["evenloop"].cases, ["empty input"]),
    "charsum": (test_fixed.GROUPS["charsum"].cases, ["empty input"]),
}


def every():
    """Every row that a terminal could type, that ends with status 0 and
    writes nothing to standard error, on any platform."""
    tables = [("findkey", test_findkey.DIALOGUE + test_findkey.READING + test_findkey.AMID),
              ("spaceamp", test_spaceamp.LINES)] + [(name, group.cases) for name, group in test_fixed.GROUPS.items()]
    return [{"program": program, "name": row.name, "input": row.input[row.start:].decode("latin-1"),
             "output": row.output.decode("latin-1")}
            for program, table in tables for row in table
            if row.input is not None and row.output is not None and row.status == 0 and not row.stderr
            and row.platform != "windows" and row.stdout == "file"]


def main():
    if sys.argv[1:] == ["--every"]:
        print(json.dumps(every()))
        return
    chosen = []
    for program in harness.programs():
        table, names = ROWS[program]  # every program of programs.json has rows here
        rows = {row.name: row for row in table}
        for name in names:
            row = rows[name]  # a row renamed in its table must be renamed here
            chosen.append({"program": program, "name": name, "input": row.input.decode("latin-1"),
                           "output": row.output.decode("latin-1"), "status": row.status})
    prompts = {program: [] for program in harness.programs()}
    prompts.update(findkey=[test_findkey.ASK, test_findkey.PROMPT], spaceamp=[test_spaceamp.PROMPT])
    assert [p for p, said in prompts.items() if said] == harness.programs(reads_input=True)
    print(json.dumps({"rows": chosen, "prompts": {p: [s.decode("latin-1") for s in said] for p, said in prompts.items()}},
                     indent=1))


if __name__ == "__main__":
    main()
