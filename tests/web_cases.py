"""The rows of the console tests that the page's browser tests run too, and
each program's prompts, as JSON on standard output: {rows: [{program,
name, input, output, status}], prompts: {program: [prompt]}}, the bytes as
Latin-1 text. Typed at the page's terminal, each row must give the same
standard output and exit status as on the console; a program waits for
input only right after one of its prompts."""

import json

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


def main():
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
