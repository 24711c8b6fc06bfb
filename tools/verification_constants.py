#!/usr/bin/env python3
"""Recomputes, with Python's own integers and IEEE doubles and the bzip2 program, the constants
the workloads check their outputs against (BZip2::kTextDigest and kTextLength,
Mandelbrot::kOperations200, Prime::kResidueModM61). Run from the repository root; about a
minute."""
import subprocess


def fnv1a64(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return value


def mandelbrot_iterations(cr, ci):
    # The workload's recurrence: the imaginary part from the new real part, distance from c.
    zr, zi, n = cr, ci, 0
    while True:
        next_zr = (cr + zr * zr) - zi * zi
        t = next_zr * zi
        next_zi = (ci + t) + t
        n += 1
        dr, di = next_zr - cr, next_zi - ci
        if dr * dr + di * di >= 4.0 or n == 255:
            return n
        zr, zi = next_zr, next_zi


def mandelbrot_operations(width, height):
    xstep, ystep = 2.0 / width, -2.0 / height
    total, column = 0, 0.0
    for _ in range(width):
        cr, row = column * xstep + -1.5, 0.0
        for _ in range(height):
            total += mandelbrot_iterations(cr, row * ystep + 1.0)
            row += 1.0
        column += 1.0
    return 14 * total + 8 * width * height


def lucas_lehmer(q, squarings):
    modulus, s = (1 << q) - 1, 4
    for _ in range(squarings):
        s = (s * s - 2) % modulus
    return s


text = subprocess.run(["bzip2", "-dc", "data/moby_dick.txt.bz2"], capture_output=True, check=True).stdout
print("BZip2::kTextLength =", len(text))
print("BZip2::kTextDigest = 0x%016x" % fnv1a64(text))
print("Mandelbrot::kOperations200 =", mandelbrot_operations(200, 200))
print("Prime::kResidueModM61 =", lucas_lehmer(132049, 99) % ((1 << 61) - 1))
