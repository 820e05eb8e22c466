#!/usr/bin/env python3
"""Writes a tiny Whisper model in whisper.cpp's ggml format whose output is fixed.

Every block is zeroed, so the decoder's state is its positional embedding plus the last
token's embedding; the positional embedding dominates and picks, by position, one token
of a scripted sequence: " Hello", " world", then end of text. Language detection picks
English the same way. The model transcribes any audio as "Hello world" in well under a
second, which lets the tests run the real library end to end.

usage: make_tiny_whisper.py OUTPUT [--state N --heads N --layers N]
The options size the model like a real one (the benchmarks use Whisper tiny's 384/6/4);
the output stays the same.
"""
import argparse
import struct

import numpy as np

N_VOCAB = 51865          # multilingual layout: 99 languages
N_AUDIO_CTX = 1500
N_TEXT_CTX = 64
N_STATE = 8              # set by main()
N_MELS = 80
N_FFT = 201

TEXT_WORDS = 50257       # ids below this are text tokens; the rest are specials
SPACE, HELLO, WORLD = 220, 1000, 1001  # a blank token must exist: it is suppressed first
EOT = 50257
SOT = EOT + 1
LANG_EN = SOT + 1
PROMPT_LENGTH = 4        # sot, language, task, no-timestamps

# One direction of the state space per scripted decision.
DIM_HELLO, DIM_WORLD, DIM_EOT, DIM_LANGUAGE = 1, 2, 3, 4
TOKEN_SCALE = 20.0       # logit of the chosen token; everything else scores about 0
POSITION_SCALE = 1000.0  # keeps the token's own embedding negligible next to the position


# whisper.cpp keeps matrices and convolution kernels in half precision (ftype 1) and
# vectors, biases and positional embeddings in single precision.
SINGLE_PRECISION = {"encoder.conv1.bias", "encoder.conv2.bias",
                    "encoder.positional_embedding", "decoder.positional_embedding"}


def tensor(out, name, data):
    half = np.ndim(data) >= 2 and name not in SINGLE_PRECISION
    data = np.ascontiguousarray(data, dtype=np.float16 if half else np.float32)
    dims = list(reversed(data.shape))          # ggml lists the fastest dimension first
    encoded = name.encode()
    out.write(struct.pack("<iii", len(dims), len(encoded), 1 if half else 0))
    out.write(struct.pack("<" + "i" * len(dims), *dims))
    out.write(encoded)
    out.write(data.tobytes())


def unit(dimension, scale):
    vector = np.zeros(N_STATE, dtype=np.float32)
    vector[dimension] = scale
    return vector


def attention(out, prefix, with_query_bias=True):
    zero_matrix = np.zeros((N_STATE, N_STATE))
    zero_vector = np.zeros(N_STATE)
    tensor(out, prefix + ".query.weight", zero_matrix)
    if with_query_bias:
        tensor(out, prefix + ".query.bias", zero_vector)
    tensor(out, prefix + ".key.weight", zero_matrix)
    tensor(out, prefix + ".value.weight", zero_matrix)
    tensor(out, prefix + ".value.bias", zero_vector)
    tensor(out, prefix + ".out.weight", zero_matrix)
    tensor(out, prefix + ".out.bias", zero_vector)


def block(out, prefix, cross):
    zero_vector = np.zeros(N_STATE)
    tensor(out, prefix + ".attn_ln.weight", np.ones(N_STATE))
    tensor(out, prefix + ".attn_ln.bias", zero_vector)
    attention(out, prefix + ".attn")
    if cross:
        tensor(out, prefix + ".cross_attn_ln.weight", np.ones(N_STATE))
        tensor(out, prefix + ".cross_attn_ln.bias", zero_vector)
        attention(out, prefix + ".cross_attn")
    tensor(out, prefix + ".mlp_ln.weight", np.ones(N_STATE))
    tensor(out, prefix + ".mlp_ln.bias", zero_vector)
    tensor(out, prefix + ".mlp.0.weight", np.zeros((4 * N_STATE, N_STATE)))
    tensor(out, prefix + ".mlp.0.bias", np.zeros(4 * N_STATE))
    tensor(out, prefix + ".mlp.2.weight", np.zeros((N_STATE, 4 * N_STATE)))
    tensor(out, prefix + ".mlp.2.bias", zero_vector)


def main():
    global N_STATE
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("output")
    parser.add_argument("--state", type=int, default=8)
    parser.add_argument("--heads", type=int, default=1)
    parser.add_argument("--layers", type=int, default=1)
    options = parser.parse_args()
    N_STATE = options.state
    with open(options.output, "wb") as out:
        out.write(struct.pack("<I", 0x67676D6C))
        out.write(struct.pack("<11i", N_VOCAB, N_AUDIO_CTX, N_STATE, options.heads, options.layers,
                              N_TEXT_CTX, N_STATE, options.heads, options.layers, N_MELS, 1))
        out.write(struct.pack("<ii", N_MELS, N_FFT))
        out.write(np.full(N_MELS * N_FFT, 0.01, dtype=np.float32).tobytes())

        out.write(struct.pack("<i", TEXT_WORDS))
        for token in range(TEXT_WORDS):
            word = {SPACE: b" ", HELLO: b" Hello", WORLD: b" world"}.get(token, b"")
            out.write(struct.pack("<I", len(word)))
            out.write(word)

        tensor(out, "encoder.positional_embedding", np.zeros((N_AUDIO_CTX, N_STATE)))
        tensor(out, "encoder.conv1.weight", np.zeros((N_STATE, N_MELS, 3)))
        tensor(out, "encoder.conv1.bias", np.zeros((N_STATE, 1)))
        tensor(out, "encoder.conv2.weight", np.zeros((N_STATE, N_STATE, 3)))
        tensor(out, "encoder.conv2.bias", np.zeros((N_STATE, 1)))
        for layer in range(options.layers):
            block(out, f"encoder.blocks.{layer}", cross=False)
        tensor(out, "encoder.ln_post.weight", np.ones(N_STATE))
        tensor(out, "encoder.ln_post.bias", np.zeros(N_STATE))

        positions = np.zeros((N_TEXT_CTX, N_STATE))
        positions[0] = unit(DIM_LANGUAGE, POSITION_SCALE)           # after sot: the language
        positions[PROMPT_LENGTH - 1] = unit(DIM_HELLO, POSITION_SCALE)
        positions[PROMPT_LENGTH] = unit(DIM_WORLD, POSITION_SCALE)
        positions[PROMPT_LENGTH + 1:] = unit(DIM_EOT, POSITION_SCALE)
        tokens = np.zeros((N_VOCAB, N_STATE))
        tokens[HELLO] = unit(DIM_HELLO, TOKEN_SCALE)
        tokens[WORLD] = unit(DIM_WORLD, TOKEN_SCALE)
        tokens[EOT] = unit(DIM_EOT, TOKEN_SCALE)
        tokens[LANG_EN] = unit(DIM_LANGUAGE, TOKEN_SCALE)
        tensor(out, "decoder.positional_embedding", positions)
        tensor(out, "decoder.token_embedding.weight", tokens)
        for layer in range(options.layers):
            block(out, f"decoder.blocks.{layer}", cross=True)
        tensor(out, "decoder.ln.weight", np.ones(N_STATE))
        tensor(out, "decoder.ln.bias", np.zeros(N_STATE))


if __name__ == "__main__":
    main()
