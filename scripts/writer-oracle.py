"""Pillow's side of scripts/check-writers.

  writer-oracle.py make DIR            the test pictures, as PNG
  writer-oracle.py same A B            exit 1 unless A and B have the same
                                       RGB pixels (and, with --alpha, alpha)
"""

import sys

from PIL import Image


def make(folder):
    width, height = 64, 48
    photo = Image.new("RGB", (width, height))
    photo.putdata([(x * 4, y * 5, (x * y) % 256) for y in range(height) for x in range(width)])
    photo.save(f"{folder}/photo.png")

    two = Image.new("RGB", (width, height))
    two.putdata([(200, 30, 40) if (x // 3 + y // 2) % 2 else (10, 60, 220)
                 for y in range(height) for x in range(width)])
    two.save(f"{folder}/two.png")

    one = Image.new("RGB", (width, height), (90, 110, 130))
    one.save(f"{folder}/one.png")

    bw = Image.new("RGB", (width, height))
    bw.putdata([(255, 255, 255) if (x + y) % 5 else (0, 0, 0)
                for y in range(height) for x in range(width)])
    bw.save(f"{folder}/bw.png")

    soft = Image.new("RGBA", (width, height))
    soft.putdata([(250, 120, 20, min(255, max(0, 255 - 8 * abs(x - width // 2))))
                  for y in range(height) for x in range(width)])
    soft.save(f"{folder}/soft.png")


def same(expected_path, actual_path, alpha):
    mode = "RGBA" if alpha else "RGB"
    expected = Image.open(expected_path).convert(mode)
    actual = Image.open(actual_path).convert(mode)
    if expected.size != actual.size:
        print(f"{actual_path}: size {actual.size}, expected {expected.size}")
        return False
    for index, (want, got) in enumerate(zip(expected.getdata(), actual.getdata())):
        if alpha and want[3] == 0 and got[3] == 0:
            continue  # the colour of an invisible pixel does not matter
        if want != got:
            x, y = index % expected.width, index // expected.width
            print(f"{actual_path}: pixel ({x}, {y}) is {got}, expected {want}")
            return False
    return True


def main(arguments):
    if arguments[0] == "make":
        make(arguments[1])
        return 0
    if arguments[0] == "same":
        return 0 if same(arguments[1], arguments[2], "--alpha" in arguments) else 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
