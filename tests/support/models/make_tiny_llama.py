#!/usr/bin/env python3
"""Writes a tiny llama-architecture GGUF model whose answer is fixed.

Its blocks are zeroed, so the next token depends only on the last one: any token leads
to "Hello", "Hello" to " world", " world" to "." and "." to the end of the sequence. The
vocabulary is SentencePiece-style with byte fallback, so any prompt tokenizes, plus
letter pairs so that English text takes about one token per two or three characters
(the cleanup prompts must fit the 8192-token context); the chat template is a small
Jinja template. Needs the gguf package that ships with llama.cpp.

usage: make_tiny_llama.py OUTPUT [--embd N --layers N --ff N]
The options size the model for the benchmarks; the answer stays the same.
"""
import argparse
import string

import numpy as np
import gguf

CONTEXT = 8192
LOGIT = 30.0

CHAT_TEMPLATE = (
    "{% for message in messages %}<|{{ message['role'] }}|>{{ message['content'] }}<|end|>"
    "{% endfor %}{% if add_generation_prompt %}<|assistant|>{% endif %}"
)


def vocabulary():
    tokens, types = [b"<unk>", b"<s>", b"</s>"], [
        gguf.TokenType.UNKNOWN, gguf.TokenType.CONTROL, gguf.TokenType.CONTROL]
    for byte in range(256):
        tokens.append(f"<0x{byte:02X}>".encode())
        types.append(gguf.TokenType.BYTE)
    for marker in ("<|system|>", "<|user|>", "<|assistant|>", "<|end|>"):
        tokens.append(marker.encode())
        types.append(gguf.TokenType.CONTROL)
    for word in ("Hello", "\u2581world", "."):
        tokens.append(word.encode())
        types.append(gguf.TokenType.NORMAL)
    letters = string.ascii_lowercase
    pieces = [a + b for a in letters for b in letters]
    pieces += ["\u2581" + a for a in string.ascii_letters]
    pieces += ["\u2581" + a + b for a in letters for b in letters]
    for piece in pieces:
        if piece.encode() not in tokens:
            tokens.append(piece.encode())
            types.append(gguf.TokenType.NORMAL)
    return tokens, types


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("output")
    parser.add_argument("--embd", type=int, default=16)
    parser.add_argument("--layers", type=int, default=1)
    parser.add_argument("--ff", type=int, default=32)
    options = parser.parse_args()
    n_embd, n_ff = options.embd, options.ff
    n_head = max(1, n_embd // 64)
    tokens, types = vocabulary()
    n_vocab = len(tokens)
    eos = 2
    hello, world, stop = (tokens.index(w.encode()) for w in ("Hello", "\u2581world", "."))

    # The state of a token is one direction; the output maps each state to its successor.
    state_of = {hello: 1, world: 2, stop: 3}
    embeddings = np.zeros((n_vocab, n_embd), dtype=np.float32)
    for token in range(n_vocab):
        embeddings[token, state_of.get(token, 0)] = 1.0
    output = np.zeros((n_vocab, n_embd), dtype=np.float32)
    output[hello, 0] = LOGIT
    output[world, 1] = LOGIT
    output[stop, 2] = LOGIT
    output[eos, 3] = LOGIT

    writer = gguf.GGUFWriter(options.output, "llama")
    writer.add_name("Quillory test model")
    writer.add_context_length(CONTEXT)
    writer.add_embedding_length(n_embd)
    writer.add_block_count(options.layers)
    writer.add_feed_forward_length(n_ff)
    writer.add_head_count(n_head)
    writer.add_head_count_kv(n_head)
    writer.add_rope_dimension_count(n_embd // n_head)
    writer.add_layer_norm_rms_eps(1e-5)
    writer.add_file_type(gguf.LlamaFileType.ALL_F32)
    writer.add_tokenizer_model("llama")
    writer.add_token_list(tokens)
    # Longer pieces score higher, so merges prefer them.
    writer.add_token_scores([float(len(token)) for token in tokens])
    writer.add_token_types(types)
    writer.add_bos_token_id(1)
    writer.add_eos_token_id(eos)
    writer.add_unk_token_id(0)
    writer.add_add_space_prefix(False)
    writer.add_chat_template(CHAT_TEMPLATE)

    zeros = lambda *shape: np.zeros(shape, dtype=np.float32)
    ones = lambda n: np.ones(n, dtype=np.float32)
    writer.add_tensor("token_embd.weight", embeddings)
    for layer in range(options.layers):
        block = f"blk.{layer}"
        writer.add_tensor(f"{block}.attn_norm.weight", ones(n_embd))
        for name in ("attn_q", "attn_k", "attn_v", "attn_output"):
            writer.add_tensor(f"{block}.{name}.weight", zeros(n_embd, n_embd))
        writer.add_tensor(f"{block}.ffn_norm.weight", ones(n_embd))
        writer.add_tensor(f"{block}.ffn_gate.weight", zeros(n_ff, n_embd))
        writer.add_tensor(f"{block}.ffn_up.weight", zeros(n_ff, n_embd))
        writer.add_tensor(f"{block}.ffn_down.weight", zeros(n_embd, n_ff))
    writer.add_tensor("output_norm.weight", ones(n_embd))
    writer.add_tensor("output.weight", output)

    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()


if __name__ == "__main__":
    main()
