#!/usr/bin/env python3
"""Prints the known-answer update reply of envelope_test.cpp (Envelope.KnownAnswerFromTheLayout).

Written from the documented reply layout alone, with Python's own MD5 and CRC-32, so the test does not
check the decoder against the encoder it shares its code with.
  reply  = hex(body XOR m) ‖ hex(m)
  body   = permuted payload ‖ start index (int16, little-endian) ‖ salt (3 bytes)
  payload before the permutation = plain ‖ CRC-32(plain) (little-endian)
  permutation key = upper-case hex MD5 of salt ‖ m ‖ CRC-32(key text) (little-endian)
  key text = upper-case hex MD5 of the envelope secret
"""
import hashlib
import zlib

OFFSET = 3  # the fixed offset added to each key digit
secret = b"secret"
plain = "版本 2.0$#$下载".encode("utf-8")
mask, start, salt = 0xA7, 5, b"\x10\x20\x30"

key = hashlib.md5(secret).hexdigest().upper().encode()
payload = bytearray(plain + zlib.crc32(plain).to_bytes(4, "little"))
n = len(payload)
permutation = hashlib.md5(salt + bytes([mask]) + zlib.crc32(key).to_bytes(4, "little")).hexdigest().upper()

# The swaps the decoder makes, in its order; the encoder makes them backwards.
partners = [0] * (n + 1)
p, g = start, 1
for i in range(1, n + 1):
    if g > 32:
        g = 1
    if p - g < 0:
        p, g = 32, 1
    position = p - g + 1
    g += 1
    digit = int(permutation[position - 1], 16) if 1 <= position <= 32 else 0
    if 1 <= digit + OFFSET <= n:
        partners[i] = digit + OFFSET
for i in range(n, 0, -1):
    if partners[i]:
        a, b = i - 1, partners[i] - 1
        payload[a], payload[b] = payload[b], payload[a]

body = bytes(payload) + start.to_bytes(2, "little", signed=True) + salt
print((bytes(c ^ mask for c in body) + bytes([mask])).hex().upper())
