#!/usr/bin/env python3
"""Writes random calculator lines whose numbers stand among words (labels,
as on a shopping list: "rent 1200 + food 350.50", "苹果3个+梨4个") and what
the calculator must do with each, computed independently with Python's exact
fractions: the words are left out, the numbers and operators computed.

One case a line, fields separated by tabs: the line, then either the text the
calculator inserts, the start (0-based) and the length of the part it selects
(from the first number to the last), or "error" for a division by zero.
Usage: labelled_lines_cases.py [--seed N] [--count N]
"""

import argparse
import os
import random
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from power_percent_cases import CalcError, Value, arithmetic, div, shown  # noqa: E402

# Words the expression language does not know. An ASCII word swallows digits
# glued after it (it reads as one name), so a blank always follows one;
# Chinese words may touch the numbers on both sides.
ASCII_WORDS = ["apples", "pears", "rent", "food", "total", "kg", "items", "eggs", "box", "fee", "Bob's",
               "x", "each", "per", "week", "sum_a", "Eur"]
CHINESE_WORDS = ["苹果", "梨", "个", "元", "房租", "合计", "斤", "鸡蛋", "共"]

OPERATIONS = {
    "+": lambda x, y: x + y,
    "-": lambda x, y: x - y,
    "*": lambda x, y: x * y,
}


def number(rng, first):
    """A number's text and value; only the first one may be negative (a minus
    sign after an operand is always the operator)."""
    negative = first and rng.randrange(4) == 0
    if rng.randrange(2):
        n = rng.randint(0, 9999)
        value = Value(-n if negative else n, True)
        text = str(n)
    else:
        n = rng.randint(0, 99999)
        places = rng.randint(1, 2)
        digits = str(n).zfill(places + 1)
        text = digits[:-places] + "." + digits[-places:]
        f = Fraction(n, 10 ** places)
        value = Value(-f if negative else f, False)
    return ("-" if negative else "") + text, value


def word(rng):
    if rng.randrange(2):
        return rng.choice(ASCII_WORDS), True
    return rng.choice(CHINESE_WORDS), False


def evaluate(values, ops):
    """Products and quotients first, then sums, each from the left."""
    terms, term_ops = [], []
    current = values[0]
    for op, v in zip(ops, values[1:]):
        if op == "*":
            current = arithmetic(OPERATIONS[op], current, v, current.integer and v.integer)
        elif op == "/":
            current = div(current, v)
        else:
            terms.append(current)
            term_ops.append(op)
            current = v
    terms.append(current)
    result = terms[0]
    for op, v in zip(term_ops, terms[1:]):
        result = arithmetic(OPERATIONS[op], result, v, result.integer and v.integer)
    return result


def case(rng):
    count = rng.randint(1, 5)
    values, ops = [], []
    line = ""
    start = end = None
    labels = 0

    def add_word(before_number):
        nonlocal line, labels
        w, ascii_word = word(rng)
        if line and not line.endswith(" ") and (ascii_word or rng.randrange(2)):
            line += " "
        line += w
        labels += 1
        if ascii_word and before_number or rng.randrange(2):
            line += " "

    if rng.randrange(3):
        add_word(True)
    for k in range(count):
        if k > 0:
            op = rng.choice("+-*/")
            ops.append(op)
            line += rng.choice(["", " "]) + op + rng.choice(["", " "])
            if rng.randrange(3) == 0:
                add_word(True)
        text, value = number(rng, k == 0)
        if text.startswith("-") and line and not line.endswith(" "):
            line += " "
        if start is None:
            start = len(line)
        line += text
        end = len(line)
        values.append(value)
        if rng.randrange(2) or (k == count - 1 and labels == 0):
            add_word(False)
    line = line.rstrip(" ")
    if rng.randrange(3) == 0:
        line += rng.choice(["=", " ="])
    try:
        result = shown(evaluate(values, ops))
    except CalcError:
        return "{}\terror".format(line)
    # The line never ends with a blank: a blank, then "= " unless the line
    # ends with "=" already.
    insert = " " + ("" if line.endswith("=") else "= ") + result
    return "{}\t{}\t{}\t{}".format(line, insert, start, end - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=1000)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    for _ in range(args.count):
        print(case(rng))


if __name__ == "__main__":
    main()
