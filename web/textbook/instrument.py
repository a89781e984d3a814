"""Writes the copy of a textbook program that the page's build compiles:
the program's file as it is, line for line, with calls of trace.h added
within its lines, so that the page can follow it (web/tracer.js):

- textbook_line(N) before each statement, N being the statement's line:
  the program may be paused there. A for loop's line is also a step before
  each increment and test, and a while loop's before each test; so is a
  declaration that gives a value.
- textbook_variable("name", "type", &name, sizeof name, initialized) after
  each declaration: where the variable lives. Its address then escapes, so
  the compiler keeps it in memory and up to date at every call.
- a[i] becomes a[textbook_index(i, 50, a)] for each array a: an index past
  the array's end stops the program before anything is written there.
- the test of an if, a for or a while, say i < count on line 15, becomes
  textbook_test(15, "i < count", !!(i < count)): the program tells the
  page whether each test held.
- main begins by telling the page which array slots each line reads, by
  the name of the variable or the number that indexes it:
  textbook_reads(22, "a", "i", 1) for a[i] in the test of line 22 (1: in
  its test).

Where the statements and declarations are comes from clang itself (its
syntax tree as JSON), not from reading the text here. A statement that is
the body of an if, else, for or while without braces gets braces, so that
the call added before it stays inside. Two statements on one line are
refused, so that each line is one step; so is what this script does not
handle (a switch, a goto, a declaration in a for), rather than a copy that
would be followed wrongly.

  python3 instrument.py SOURCE OUTPUT -- CLANG [FLAG...]

Relies on: clang, with the flags that make it see the program as the
build compiles it (target and system root), for -Xclang -ast-dump=json.
"""

import json
import re
import subprocess
import sys

# The C types whose values the page reads from memory, and arrays of them.
TYPES = re.compile(r"(int|char)(\[\d+\])?")


class Refused(Exception):
    pass


def syntax_tree(clang, source):
    """The declaration of main, from clang's dump of the syntax tree."""
    dump = subprocess.run(clang + ["-fsyntax-only", "-Xclang", "-ast-dump=json", "-Xclang", "-ast-dump-filter=main",
                                   source], check=True, capture_output=True, text=True).stdout
    # The filter keeps each declaration whose name holds "main": one JSON
    # object after another.
    decoder = json.JSONDecoder()
    at = 0
    while True:
        while at < len(dump) and dump[at].isspace():
            at += 1
        if at == len(dump):
            raise Refused("no main with a body")
        node, at = decoder.raw_decode(dump, at)
        if node.get("kind") == "FunctionDecl" and node.get("name") == "main" and any(
                child.get("kind") == "CompoundStmt" for child in node.get("inner", [])):
            return node


def where(location):
    """The place in the file of a location, also when a macro (EOF, stdin)
    was expanded there: (offset of the token, its length)."""
    location = location.get("expansionLoc", location)
    return location["offset"], location["tokLen"]


def begin(node):
    return where(node["range"]["begin"])[0]


def end(node):
    """The offset right after the node's last token."""
    offset, length = where(node["range"]["end"])
    return offset + length


def children(node):
    return [child for child in node.get("inner", []) if child.get("kind")]


class Copy:
    def __init__(self, source):
        self.source = source  # the file's bytes
        self.inserts = []  # (offset, 0 closing or 1 opening, order, text)
        self.stepped = {}  # the line of each statement: the offset where it begins
        self.reads = []  # (line, array, index, in its test) for each index that is a variable or a number

    def line(self, offset):
        return self.source.count(b"\n", 0, offset) + 1

    def insert(self, offset, text, closing=False):
        # At one offset, what closes comes before what opens; what closes
        # an inner part before what closes an outer one, and what opens an
        # outer part before what opens an inner one (parts are met outer
        # first).
        order = len(self.inserts)
        self.inserts.append((offset, 0 if closing else 1, -order if closing else order, text))

    def text(self):
        out = bytearray()
        at = 0
        for offset, _, _, text in sorted(self.inserts):
            out += self.source[at:offset] + text.encode()
            at = offset
        return bytes(out + self.source[at:])

    def step(self, node):
        """The line of the statement `node`, which is one step: refused when
        another statement begins on it."""
        line = self.line(begin(node))
        if self.stepped.setdefault(line, begin(node)) != begin(node):
            raise Refused(f"line {line} holds two statements: each line is one step")
        return line

    def statement(self, node, in_block):
        kind = node["kind"]
        if kind == "CompoundStmt":
            for child in children(node):
                self.statement(child, True)
            return
        if kind == "NullStmt":
            return
        if kind == "DeclStmt":
            if not in_block:
                raise Refused(f"line {self.line(begin(node))}: a declaration outside a block")
            self.declaration(node)
            return
        if not in_block:  # the body of an if, else, for or while, without braces
            self.insert(begin(node), "{ ")
            self.insert(self.statement_end(node), " }", closing=True)
        if kind == "ForStmt":
            init, _, cond, inc, body = node["inner"]
            if not inc.get("kind") or init.get("kind") == "DeclStmt":
                raise Refused(f"line {self.line(begin(node))}: a for with a declaration or no increment")
            line = self.step(node)
            self.insert(begin(node), f"textbook_line({line}); ")
            self.insert(begin(inc), f"textbook_line({line}), ")
            self.test(cond, line)
            self.expressions(init, line)
            self.expressions(cond, line, True)
            self.expressions(inc, line)
            self.statement(body, body.get("kind") == "CompoundStmt")
        elif kind == "WhileStmt":
            cond, body = node["inner"][-2:]
            line = self.step(node)
            self.insert(begin(cond), f"textbook_line({line}), ")
            self.test(cond, line)
            self.expressions(cond, line, True)
            self.statement(body, body.get("kind") == "CompoundStmt")
        elif kind == "IfStmt":
            cond, *bodies = node["inner"]
            line = self.step(node)
            self.insert(begin(node), f"textbook_line({line}); ")
            self.test(cond, line)
            self.expressions(cond, line, True)
            for body in bodies:
                self.statement(body, body.get("kind") == "CompoundStmt")
        elif kind in ("DoStmt", "SwitchStmt", "CaseStmt", "DefaultStmt", "LabelStmt", "GotoStmt"):
            raise Refused(f"line {self.line(begin(node))}: {kind} is not followed here")
        else:  # an expression, a return, a break, a continue
            line = self.step(node)
            self.insert(begin(node), f"textbook_line({line}); ")
            self.expressions(node, line)

    def test(self, cond, line):
        """The test `cond` of the statement on `line`, told to the page with
        its text as the file has it (inserted before what goes inside it)."""
        if not cond.get("kind"):
            raise Refused(f"line {line}: a loop with no test")
        text = self.source[begin(cond):end(cond)].decode()
        literal = text.replace("\\", "\\\\").replace('"', '\\"')
        if "\n" in text:
            raise Refused(f"line {line}: a test written over more than one line")
        self.insert(begin(cond), f'textbook_test({line}, "{literal}", !!(')
        self.insert(end(cond), "))", closing=True)

    def statement_end(self, node):
        """The offset right after a statement, its semicolon included."""
        kind = node["kind"]
        if kind == "CompoundStmt":
            return end(node)
        if kind in ("IfStmt", "ForStmt", "WhileStmt"):
            return self.statement_end(node["inner"][-1])
        return self.source.index(b";", end(node)) + 1

    def declaration(self, node):
        variables = [child for child in children(node) if child["kind"] == "VarDecl"]
        if any("init" in variable for variable in variables):
            line = self.step(node)
            self.insert(begin(node), f"textbook_line({line}); ")
        for variable in variables:
            name, kind = variable["name"], variable["type"]["qualType"]
            if not TYPES.fullmatch(kind):
                raise Refused(f"{name}: the page reads int and char, and arrays of them, not {kind}")
            given = 1 if "init" in variable else 0
            self.insert(end(node), f' textbook_variable("{name}", "{kind}", &{name}, sizeof {name}, {given});',
                        closing=True)
            self.expressions(variable, self.line(begin(node)))

    def expressions(self, node, line, tested=False):
        """Each index into an array, within `node` (of the statement on
        `line`; in its test, where `tested`), checked, and kept in
        `reads` where a variable or a number is the index."""
        for child in children(node):
            if child["kind"] == "ArraySubscriptExpr":
                base, index = child["inner"]
                array = base
                while array["kind"] in ("ImplicitCastExpr", "ParenExpr"):
                    array = array["inner"][0]
                size = re.fullmatch(r".*\[(\d+)\]", array.get("type", {}).get("qualType", ""))
                if array["kind"] != "DeclRefExpr" or size is None:
                    raise Refused(f"line {self.line(begin(child))}: an index into something other than an array")
                name = array["referencedDecl"]["name"]
                self.insert(begin(index), "textbook_index(")
                self.insert(end(index), f", {size[1]}, {name})", closing=True)
                by = index
                while by["kind"] in ("ImplicitCastExpr", "ParenExpr"):
                    by = by["inner"][0]
                if by["kind"] == "DeclRefExpr":
                    self.reads.append((line, name, by["referencedDecl"]["name"], tested))
                elif by["kind"] == "IntegerLiteral":
                    self.reads.append((line, name, by["value"], tested))
                self.expressions(index, line, tested)
            else:
                self.expressions(child, line, tested)


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        sys.exit("usage: instrument.py SOURCE OUTPUT -- CLANG [FLAG...]")
    source, output, clang = sys.argv[1], sys.argv[2], sys.argv[4:]
    with open(source, "rb") as file:
        copy = Copy(file.read())
    try:
        function = syntax_tree(clang, source)
        body = next(child for child in function["inner"] if child.get("kind") == "CompoundStmt")
        copy.statement(body, True)
        # (Told on the line of main's brace, which the page never shows as a step.)
        copy.insert(begin(body) + 1, "".join(f' textbook_reads({line}, "{array}", "{index}", {int(tested)});'
                                             for line, array, index, tested in copy.reads))
    except Refused as refusal:
        sys.exit(f"{source}: {refusal}")
    # Compilers' messages name the lines of the file itself.
    head = f'#include "trace.h"\n#line 1 "{source}"\n'.encode()
    with open(output, "wb") as file:
        file.write(head + copy.text())


if __name__ == "__main__":
    main()
