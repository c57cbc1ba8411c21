"""The controller's fixed-width decimal texts and binary points to and from numpy arrays,
whole arrays at a time (no Python loop per point)."""

from __future__ import annotations

from typing import Optional

import numpy as np

_PLUS, _MINUS, _DOT, _ZERO = ord("+"), ord("-"), ord("."), ord("0")


def decode_fixed(raw: np.ndarray, integer_digits: int) -> "tuple[np.ndarray, Optional[int]]":
    """Values of n fields of sign, ``integer_digits`` digits, '.', six digits (uint8, n x
    width bytes in a row) as float64, and the index of the first field that is not such a
    text (None when all are)."""
    width = integer_digits + 8
    fields = raw.reshape(-1, width)
    digits = np.delete(fields[:, 1:], integer_digits, axis=1).astype(np.int64) - _ZERO
    sign = fields[:, 0]
    valid = ((sign == _PLUS) | (sign == _MINUS)) & (fields[:, integer_digits + 1] == _DOT)
    valid &= ((digits >= 0) & (digits <= 9)).all(axis=1)
    weights = 10 ** np.arange(width - 3, -1, -1, dtype=np.int64)
    millionths = digits @ weights
    millionths = np.where(sign == _MINUS, -millionths, millionths)
    bad = None if valid.all() else int(np.argmin(valid))
    return millionths / 1e6, bad


def decode_binary(raw: np.ndarray) -> np.ndarray:
    """Binary points (signed 32-bit millionths, least significant byte first) as float64."""
    return raw.view("<i4") / 1e6


def round_millionths(values: np.ndarray) -> np.ndarray:
    """Values in whole millionths, halves away from zero (as the library rounds)."""
    scaled = np.asarray(values, dtype=np.float64) * 1e6
    return (np.sign(scaled) * np.floor(np.abs(scaled) + 0.5)).astype(np.int64)


def encode_fixed(values: np.ndarray) -> "tuple[np.ndarray, Optional[int]]":
    """11-character texts (sign, three digits, '.', six digits) of values as one uint8 array,
    and the index of the first value that does not fit -999.999999 to 999.999999 or is not a
    number (None when all fit; the texts are then complete)."""
    values = np.asarray(values, dtype=np.float64).reshape(-1)
    finite = np.isfinite(values)
    millionths = round_millionths(np.where(finite, values, 0.0))
    fits = finite & (np.abs(millionths) <= 999999999)
    if not fits.all():
        return np.empty(0, dtype=np.uint8), int(np.argmin(fits))
    magnitude = np.abs(millionths)
    powers = 10 ** np.arange(8, -1, -1, dtype=np.int64)
    digits = (magnitude[:, None] // powers) % 10 + _ZERO
    text = np.empty((values.size, 11), dtype=np.uint8)
    text[:, 0] = np.where(millionths < 0, _MINUS, _PLUS)
    text[:, 1:4] = digits[:, 0:3]
    text[:, 4] = _DOT
    text[:, 5:11] = digits[:, 3:9]
    return text.reshape(-1), None
