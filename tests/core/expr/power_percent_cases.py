#!/usr/bin/env python3
"""Writes random expressions with "^" and "%" and the results the calculator
must show for them, computed independently with Python's exact fractions.

One case a line: the expression, a tab, and either the shown result or
"error CODE". Usage: power_percent_cases.py [--seed N] [--count N]
"""

import argparse
import random
from fractions import Fraction

INT64_MIN = -(1 << 63)
INT64_MAX = (1 << 63) - 1


class CalcError(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


# A value as the evaluator holds it at run time: an exact fraction and
# whether it is a 64-bit integer (otherwise an exact float).
class Value:
    def __init__(self, fraction, integer):
        self.fraction = Fraction(fraction)
        self.integer = integer


def checked_integer(v):
    if v < INT64_MIN or v > INT64_MAX:
        raise CalcError(4011)  # 64-bit overflow: outside the domain
    return Value(v, True)


def arithmetic(op, a, b, parsed_integer):
    """+ - * of two operands: 64-bit integer arithmetic when both were parsed
    as integers, otherwise exact fractions."""
    v = op(a.fraction, b.fraction)
    if parsed_integer:
        return checked_integer(v)
    return Value(v, False)


def div(a, b):
    if b.fraction == 0:
        raise CalcError(4011)
    return Value(a.fraction / b.fraction, False)


def power(a, b):
    # Integer exponents only: both integers with a result that fits stay an
    # integer, every other case is the exact power as a float.
    n = int(b.fraction)
    assert n == b.fraction
    if a.integer and b.integer and n >= 0:
        r = int(a.fraction) ** n
        if INT64_MIN <= r <= INT64_MAX:
            return Value(r, True)
    if a.fraction == 0 and n < 0:
        raise CalcError(4011)
    return Value(a.fraction ** n, False)


def remainder(a, b):
    x, y = int(a.fraction), int(b.fraction)
    if y == 0:
        raise CalcError(4011)
    r = abs(x) % abs(y)
    return Value(-r if x < 0 else r, True)


def shown(value):
    """The text the calculator shows for an exact value."""
    if value.integer:
        return str(int(value.fraction))
    f = value.fraction
    if f == 0:
        return "0"
    negative = f < 0
    num, den = abs(f.numerator), f.denominator
    d = den
    while d % 2 == 0:
        d //= 2
    while d % 5 == 0:
        d //= 5
    finite = d == 1
    q, r = divmod(num, den)
    digits = str(q) if q else ""
    scale = 0
    significant = len(digits)
    while r and (finite or significant <= 15):
        q, r = divmod(r * 10, den)
        digits += str(q)
        scale += 1
        if significant or q:
            significant += 1
    digits = digits.lstrip("0") or "0"
    if not finite and len(digits) > 15:
        dropped = len(digits) - 15
        kept = int(digits[:15])
        if digits[15] >= "5":
            kept += 1
        digits = str(kept)
        scale -= dropped
    while len(digits) > 1 and digits.endswith("0"):
        digits = digits[:-1]
        scale -= 1
    e = len(digits) - scale - 1
    if e < -15 or e > 20:
        text = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + "E" + str(e)
    elif scale > 0:
        if scale < len(digits):
            text = digits[:-scale] + "." + digits[-scale:]
        else:
            text = "0." + "0" * (scale - len(digits)) + digits
    else:
        text = digits + "0" * (-scale)
    return ("-" if negative else "") + text


# Expressions are built with their values: each builder returns the text,
# whether the parser types it as an integer, and a thunk computing the value
# (raising CalcError where the calculator fails).

ZERO = Value(0, True)
HUNDRED = Value(100, True)


def small_rational(rng):
    """A base: its text as a factor and its value."""
    kind = rng.randrange(4)
    if kind == 0:
        n = rng.randint(-9, 9)
        return str(n), Value(n, True)
    if kind == 1:
        # A decimal such as 1.5 or -0.25.
        n = rng.randint(-99, 99)
        places = rng.randint(1, 2)
        digits = str(abs(n)).zfill(places + 1)
        text = ("-" if n < 0 else "") + digits[:-places] + "." + digits[-places:]
        return text, Value(Fraction(n, 10 ** places), False)
    if kind == 2:
        p, q = rng.randint(-9, 9), rng.randint(1, 9)
        return "({}/{})".format(p, q), Value(Fraction(p, q), False)
    n = rng.randint(1, 400)
    return "({}%)".format(n), Value(Fraction(n, 100), False)


def power_term(rng):
    """A power; the parser types every power as a float."""
    if rng.randrange(5) == 0:
        # A chain, grouped from the right; the minus signs of the literals
        # bind looser than the powers: -m^-k^2 is -(m^(-(k^2))).
        m, k = rng.randint(0, 9), rng.randint(-3, 3)

        def chain():
            inner = power(Value(abs(k), True), Value(2, True))
            if k < 0:
                inner = arithmetic(lambda x, y: x - y, ZERO, inner, False)
            return arithmetic(lambda x, y: x - y, ZERO, power(Value(m, True), inner), False)
        return "-{}^{}^2".format(m, k), False, chain
    base_text, base = small_rational(rng)
    n = rng.randint(-20, 60)
    text = "{}^{}".format(base_text, n)
    if base_text.startswith("-"):
        magnitude = Value(abs(base.fraction), base.integer)
        return text, False, lambda: arithmetic(lambda x, y: x - y, ZERO, power(magnitude, Value(n, True)), False)
    return text, False, lambda: power(base, Value(n, True))


def term(rng):
    kind = rng.randrange(6)
    if kind <= 2:
        return power_term(rng)
    if kind == 3:
        t, _, f = power_term(rng)
        return "({})%".format(t), False, lambda: div(f(), HUNDRED)
    if kind == 4:
        a, b = rng.randint(-50, 50), rng.choice([i for i in range(-9, 10) if i])
        text = "{} % {}".format(a, b) if rng.randrange(2) else "{}%{}".format(a, b)
        return text, True, lambda: remainder(Value(a, True), Value(b, True))
    n = rng.randint(0, 250)
    return "{}%".format(n), False, lambda: div(Value(n, True), HUNDRED)


OPERATIONS = {
    "+": lambda x, y: x + y,
    "-": lambda x, y: x - y,
    "*": lambda x, y: x * y,
}


def expression(rng):
    text, integer, f = term(rng)
    for _ in range(rng.randint(0, 2)):
        op = rng.choice("+-*/")
        t2, integer2, f2 = term(rng)
        if op in "+-":
            if t2.startswith("-"):
                t2 = "(" + t2 + ")"
            text = text + " " + op + " " + t2
        else:
            # Both operands whole: a*b^c%d would group otherwise.
            text = "(" + text + ")" + op + "(" + t2 + ")"
        if op == "/":
            f = (lambda fa, fb: lambda: div(fa(), fb()))(f, f2)
            integer = False
        else:
            both = integer and integer2
            f = (lambda fa, fb, g, i: lambda: arithmetic(g, fa(), fb(), i))(f, f2, OPERATIONS[op], both)
            integer = both
    return text, f


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=2000)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    for _ in range(args.count):
        text, f = expression(rng)
        try:
            result = shown(f())
        except CalcError as e:
            result = "error {}".format(e.code)
        print("{}\t{}".format(text, result))


if __name__ == "__main__":
    main()
