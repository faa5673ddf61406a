#!/usr/bin/env python3
"""Writes a text file of about SIZE megabytes of one kind, whose search texts (its needles)
stand only in its last lines, one needle a line (in the one-line kind: at the line's end).
  make_lines.py PATH SIZE_MB KIND      write the file
  make_lines.py --needles KIND         print the kind's needles, one a line (UTF-8)
Kinds, each with the needles it is searched for:
  words     lines of 4 to 16 random short English words (CR LF)
  long      the same words in lines of 20,000 to 200,000 bytes
  frequent  the words, with a needle whose first and last bytes are among the text's commonest
  mixed     the words in mixed letter case (as written, Capitalised or UPPER) in lines of
            1,000 to 4,000 bytes
  caps      the words and some with q, x, z and j, every letter in a random case, lines of 1,000
            to 4,000 bytes; needles
            of letters in both cases, '-' and digits, and one of the text's own letters and spaces
  japanese  UTF-8 Japanese: common hiragana, kanji and punctuation, lines of 100 to 3,000
            bytes; needles: a kanji the text never has, a katakana word, seven common kana (the
            text's commonest bytes), twenty-one of them
  base64    Base64 of random bytes in lines of 76 (CR LF)
  hex       dump lines: offset, colon, 16 random bytes in groups of two (LF)
  dna       lines of 60 to 120 bytes of A, C, G and T (LF)
  short     lines of 1 to 5 random lower-case letters (LF)
  oneline   the words in one line without a break
Each kind has a short (2-3 bytes), a medium (8-16) and a long (60+) needle, except the first
four (one each); in each of the others one needle is made of the text's commonest bytes only.
A needle found in the text before its own line, in either letter case, fails the script."""
import random
import sys

WORDS = ("the of and to in is was for that with as on by at from his her an which or be are "
         "this had not but it were they have one all their there been has when who will more "
         "no if out so said what up its about into than them can only other new some could time "
         "these two may then do first any my now such like our over man me even most made after "
         "also did many before must through back years where much your way well down should "
         "because each just those people Mr how too little state good very make world still own "
         "see men work long get here between both life being under never day same another know").split()

HIRAGANA = ("の に は を た が で て と し い る な か ら す れ う こ っ ま も り く あ ん き そ ど "
            "つ け よ だ え せ ち わ お さ め ず ろ み ば じ ご や ぶ べ へ ほ ひ ふ む ね ぬ").split()
KANJI = ("日 本 人 年 大 出 中 子 見 国 言 上 分 生 手 自 行 者 二 間 事 思 時 気 会 十 家 女 三 前 "
         "的 方 入 小 地 合 後 目 長 場 代 私 下 立 部 学 物 月 田 何 来 彼 話 体 動 社 知 理 山 内 "
         "同 心 発 高 実 作 当 新 世 今 書 度 明 五 戦 力 名 金 性 対 意 用 男 主 通 関 文 屋 感").split()
COMMON_KANA = "のにはをたがで"
NEEDLES = {
    "words": ["zebra-QUOKKA-42"],
    "long": ["zebra-QUOKKA-42"],
    "frequent": ["e-QUOKKA-zebra-42-e"],
    "mixed": ["zebra-QUOKKA-42"],
    "caps": ["Q-4", "ZeBrA-QuOkKa-42", "tHe oF AnD tO iN iS wAs fOr tHaT wItH As oN bY At fRoM hIs HeR"],
    "japanese": ["鯨", "クォッカ", COMMON_KANA, COMMON_KANA * 3],
    "base64": ["Q=", "QUOKKAzebra42+/", "Zm9yIHRoZSB3b3JsZCBpcyBub3QgZW5vdWdoIGZvciB0aGUgcXVva2thcywgc2Fp"],
    "hex": ["fe:", "dead beef cafe", "0123 4567 89ab cdef 0123 4567 89ab cdef 0123 4567 89ab cdef 0123"],
    "dna": ["NN", "GATTACACATTAGGCA", "ACGTTGCAGATTACATTGACCGTAGGCTTAACGGATCCATGCAAGTCGACTTAGCTAGGCATGC"],
    "short": ["q-z", "quokka-zebra", "etaoinshrdlucmfwypvbgkqjxzetaoinshrdlucmfwypvbgkqjxzetaoinshrdlu"],
    "oneline": ["qz", "zebra-QUOKKA-42", "the of and to in is was for that with as on by at from his her an"],
}


def body(kind, target, rng):
    """The text before the needles' lines, as bytes."""
    out, n = [], 0

    def put(text):
        nonlocal n
        data = text.encode() if isinstance(text, str) else text
        out.append(data)
        n += len(data)

    if kind in ("words", "long", "frequent", "mixed"):
        low, high = {"long": (20000, 200000), "mixed": (1000, 4000)}.get(kind, (0, 0))

        def cased(w):
            if kind != "mixed":
                return w
            r = rng.random()
            return w if r < 0.6 else w.capitalize() if r < 0.85 else w.upper()

        while n < target:
            if kind in ("long", "mixed"):
                want = rng.randint(low, high)
                parts, k = [], 0
                while k < want:
                    w = cased(rng.choice(WORDS))
                    parts.append(w)
                    k += len(w) + 1
                put(" ".join(parts) + "\r\n")
            else:
                put(" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 16))) + "\r\n")
    elif kind == "caps":
        # A letter is flipped to a capital where a random byte is odd.
        letters = bytes(0x20 if 0x61 <= c <= 0x7A else 0 for c in range(256))
        odd = bytes((c & 1) * 0x20 for c in range(256))
        # Words with every letter, so that no capital is rare.
        vocabulary = WORDS + "zebra quick jazz box quiz lazy zero queen fox jump".split()
        while n < target:
            want = rng.randint(1000, 4000)
            line = " ".join(rng.choices(vocabulary, k=want // 4)).lower().encode()[:want].strip()
            flip = int.from_bytes(line.translate(letters), "big") & int.from_bytes(rng.randbytes(len(line)).translate(odd), "big")
            put((int.from_bytes(line, "big") ^ flip).to_bytes(len(line), "big") + b"\r\n")
    elif kind == "japanese":
        chars = HIRAGANA + KANJI + ["、", "。"]
        weights = [1.0 / (i + 1) ** 0.8 * 6 for i in range(len(HIRAGANA))] + [0.4] * len(KANJI) + [2.0, 1.2]
        while n < target:
            want = rng.randint(100, 3000) // 3
            put("".join(rng.choices(chars, weights, k=want)) + "。\r\n")
    elif kind == "base64":
        import base64
        while n < target:
            text = base64.b64encode(rng.randbytes(57 * 1000))
            put(b"\r\n".join(text[i:i + 76] for i in range(0, len(text), 76)) + b"\r\n")
    elif kind == "hex":
        offset = 0
        while n < target:
            raw = rng.randbytes(16 * 1000).hex()
            lines = []
            for i in range(0, len(raw), 32):
                h = raw[i:i + 32]
                lines.append("%08x: %s\n" % (offset, " ".join(h[j:j + 4] for j in range(0, 32, 4))))
                offset += 16
            put("".join(lines))
    elif kind == "dna":
        table = bytes(b"ACGT"[c & 3] for c in range(256))
        while n < target:
            raw = rng.randbytes(90 * 1000).translate(table)
            lines, at = [], 0
            while at < len(raw):
                k = rng.randint(60, 120)
                lines.append(raw[at:at + k])
                at += k
            put(b"\n".join(lines) + b"\n")
    elif kind == "short":
        table = bytes(b"abcdefghijklmnopqrstuvwxyz"[c % 26] for c in range(256))
        while n < target:
            raw = rng.randbytes(50000).translate(table)
            lengths = rng.randbytes(10000)
            lines, at = [], 0
            for k in lengths:
                k = k % 5 + 1
                lines.append(raw[at:at + k])
                at += k
            put(b"\n".join(lines) + b"\n")
    elif kind == "oneline":
        while n < target:
            put(" ".join(rng.choices(WORDS, k=100000)) + " ")
    else:
        sys.exit("unknown kind " + kind)
    return b"".join(out)


def main():
    if sys.argv[1] == "--needles":
        for needle in NEEDLES[sys.argv[2]]:
            sys.stdout.buffer.write(needle.encode() + b"\n")
        return
    path, size_mb, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind not in NEEDLES:
        sys.exit("unknown kind " + kind)
    text = body(kind, size_mb * 1024 * 1024, random.Random(42))
    needles = [w.encode() for w in NEEDLES[kind]]
    folded = text.lower()
    for needle in needles:
        if needle in text or needle.lower() in folded:
            sys.exit("%s: the needle %r stands in the text before its line" % (kind, needle.decode()))
    if kind == "oneline":
        tail = b" ".join(needles) + b" the end"
    elif kind == "japanese":
        tail = b"".join("最後に".encode() + w + "があります。\r\n".encode() for w in needles)
    else:
        brk = b"\r\n" if kind in ("words", "long", "frequent", "mixed", "caps", "base64") else b"\n"
        tail = b"".join(b"and at the very end the " + w + b" we look for" + brk for w in needles)
    with open(path, "wb") as out:
        out.write(text)
        out.write(tail)


if __name__ == "__main__":
    main()
