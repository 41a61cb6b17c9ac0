#!/usr/bin/env python3
"""Writes the seed files of fuzz_image_reader into corpus/: small valid .psd
files of every colour mode and compression the plug-in reads."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def packbits(row):
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        j = i
        while j < len(row) and j - i < 128 and not (j + 2 < len(row) and row[j] == row[j + 1] == row[j + 2]):
            j += 1
        out += bytes([j - i - 1]) + row[i:j]
        i = j
    return bytes(out)


def psd(mode, channels, w, h, compression, lut=b""):
    planes = [bytes((x * 29 + y * 53 + c * 71 + (x * y) % 7) & 255 for y in range(h) for x in range(w))
              for c in range(channels)]
    rows = [p[y * w:(y + 1) * w] for p in planes for y in range(h)]
    if compression == 0:
        body = b"".join(rows)
    elif compression == 1:
        packed = [packbits(r) for r in rows]
        body = b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed)
    else:
        data = bytearray(b"".join(rows))
        if compression == 3:
            for i in range(len(data) - 1, -1, -1):
                if i % w:
                    data[i] = (data[i] - data[i - 1]) & 255
        body = zlib.compress(bytes(data), 9)
    head = b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, h, w, 8, mode)
    return head + struct.pack(">I", len(lut)) + lut + struct.pack(">IIH", 0, 0, compression) + body


def main():
    lut = bytes((i * 7 + 13) & 255 for i in range(768))
    seeds = {
        "grey_raw.psd": psd(1, 1, 5, 4, 0),
        "grey_matte_rle.psd": psd(1, 2, 9, 3, 1),
        "indexed_raw.psd": psd(2, 1, 4, 4, 0, lut),
        "indexed_zip.psd": psd(2, 1, 6, 2, 2, lut),
        "rgb_raw.psd": psd(3, 3, 3, 2, 0),
        "rgb_rle.psd": psd(3, 3, 17, 5, 1),
        "rgba_rle.psd": psd(3, 4, 130, 2, 1),
        "rgb_zip.psd": psd(3, 3, 7, 4, 2),
        "rgba_zip_predicted.psd": psd(3, 4, 8, 3, 3),
    }
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
