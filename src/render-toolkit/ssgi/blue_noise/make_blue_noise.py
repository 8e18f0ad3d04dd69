#!/usr/bin/env python3
"""Writes blue_noise.png: four independent 64 x 64 blue-noise masks, one per
RGBA channel, made with Ulichney's void-and-cluster method on a torus.

Each mask ranks the 4096 texels 0..4095 so that every prefix of the ranking
is spread as evenly as possible; rank r is stored as the level
floor(r * 255 / 4096), so the levels 0..254 each appear 16 or 17 times.
Run once; the output is kept in the tree:

    python3 make_blue_noise.py blue_noise.png
"""

import struct
import sys
import zlib

import numpy as np

SIZE = 64
SIGMA = 1.5
INITIAL_FRACTION = 0.1
SEEDS = (1, 2, 3, 4)


def gaussian_kernel():
    d = np.minimum(np.arange(SIZE), SIZE - np.arange(SIZE)).astype(np.float64)
    return np.exp(-(d[:, None] ** 2 + d[None, :] ** 2) / (2.0 * SIGMA * SIGMA))


class Energy:
    """The summed kernel of a set of texels, kept up to date as it changes."""

    def __init__(self, kernel, pattern):
        self.kernel = kernel
        grid = pattern.reshape(SIZE, SIZE).astype(np.float64)
        self.field = np.real(np.fft.ifft2(np.fft.fft2(grid) * np.fft.fft2(kernel))).ravel()

    def add(self, index, sign):
        y, x = divmod(index, SIZE)
        self.field += sign * np.roll(np.roll(self.kernel, y, axis=0), x, axis=1).ravel()


def tightest_cluster(energy, pattern):
    return int(np.argmax(np.where(pattern, energy.field, -np.inf)))


def largest_void(energy, pattern):
    return int(np.argmin(np.where(pattern, np.inf, energy.field)))


def initial_pattern(kernel, rng):
    pattern = np.zeros(SIZE * SIZE, dtype=bool)
    pattern[rng.choice(SIZE * SIZE, int(SIZE * SIZE * INITIAL_FRACTION), replace=False)] = True
    energy = Energy(kernel, pattern)
    while True:
        cluster = tightest_cluster(energy, pattern)
        pattern[cluster] = False
        energy.add(cluster, -1.0)
        void = largest_void(energy, pattern)
        if void == cluster:
            pattern[cluster] = True
            energy.add(cluster, 1.0)
            return pattern
        pattern[void] = True
        energy.add(void, 1.0)


def ranks(kernel, rng):
    prototype = initial_pattern(kernel, rng)
    rank = np.zeros(SIZE * SIZE, dtype=np.int64)
    ones = int(prototype.sum())
    # Phase 1: the prototype's texels, tightest cluster last.
    pattern = prototype.copy()
    energy = Energy(kernel, pattern)
    for r in range(ones - 1, -1, -1):
        cluster = tightest_cluster(energy, pattern)
        pattern[cluster] = False
        energy.add(cluster, -1.0)
        rank[cluster] = r
    # Phase 2: fill the largest voids up to half.
    pattern = prototype.copy()
    energy = Energy(kernel, pattern)
    half = SIZE * SIZE // 2
    for r in range(ones, half):
        void = largest_void(energy, pattern)
        pattern[void] = True
        energy.add(void, 1.0)
        rank[void] = r
    # Phase 3: the remaining texels are the minority; rank the tightest
    # cluster of empty texels first.
    empty = ~pattern
    energy = Energy(kernel, empty)
    for r in range(half, SIZE * SIZE):
        cluster = tightest_cluster(energy, empty)
        empty[cluster] = False
        energy.add(cluster, -1.0)
        rank[cluster] = r
    return rank


def write_png(path, rgba):
    height, width, _ = rgba.shape
    rows = b"".join(b"\x00" + rgba[y].tobytes() for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    kernel = gaussian_kernel()
    channels = []
    for seed in SEEDS:
        rank = ranks(kernel, np.random.default_rng(seed))
        channels.append((rank * 255 // (SIZE * SIZE)).astype(np.uint8).reshape(SIZE, SIZE))
    write_png(sys.argv[1], np.stack(channels, axis=-1))


if __name__ == "__main__":
    main()
