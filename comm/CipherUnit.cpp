#include "CipherUnit.h"

#include <algorithm>
#include <vector>

#include "platform/BuiltInDefaults.h"

std::string AccessPassword;
SessionKeyArray SessionKey{};

void InitCipherDefaults() {
  DefaultCodeTable = platform::DefaultCodeTableBytes();
  CurrentCodeTable = DefaultCodeTable;
  AccessPassword = platform::DefaultPassword();
}

std::uint8_t RotateByteLeft(std::uint8_t x, std::uint32_t s) {
  s %= 8;
  return static_cast<std::uint8_t>((x << s) | (x >> ((8 - s) % 8)));
}

std::uint8_t RotateByteRight(std::uint8_t x, std::uint32_t s) {
  s %= 8;
  return static_cast<std::uint8_t>((x >> s) | (x << ((8 - s) % 8)));
}

std::uint8_t SwapBits(std::uint8_t x, std::uint32_t p, std::uint32_t q) {
  p %= 8;
  q %= 8;
  const std::uint8_t differ = ((x >> p) ^ (x >> q)) & 1;
  return static_cast<std::uint8_t>(x ^ ((differ << p) | (differ << q)));
}

namespace {

// Positions of one step. All of it is byte arithmetic: the units hold these
// in bytes.
struct Step {
  std::uint8_t* buffer;
  std::int32_t length;
  std::uint8_t i;   // position of the byte that chooses the operation
  std::uint8_t j;   // position of the byte transformed
  std::uint8_t k;   // key position
  std::uint8_t kb;  // key byte
};

Step StepAt(std::uint8_t* buffer, std::int32_t length, std::int32_t i, std::int32_t j,
            std::int32_t k, std::uint8_t kb) {
  return {buffer,
          length,
          static_cast<std::uint8_t>(i),
          static_cast<std::uint8_t>(j),
          static_cast<std::uint8_t>(k),
          kb};
}

// op[c] on d = buffer[j]; the result is stored by the caller. The operations
// that are their own inverse ignore `inverse`.
std::uint8_t StepOperation(const Step& s, std::uint8_t c, std::uint8_t d, bool inverse) {
  const CodeTableArray& ct = CurrentCodeTable;
  const auto rotate = [inverse](std::uint8_t x, std::uint32_t by) {
    return inverse ? RotateByteRight(x, by) : RotateByteLeft(x, by);
  };
  const std::int32_t mirror = s.length - s.i - 1;
  switch (c & 15) {
    case 0:
      return rotate(d, c >> 4);
    case 1:
      return d ^ ct[c];
    case 2:
      // At the first position and in the middle the mirror is d's own place.
      if (static_cast<std::uint8_t>(mirror) == s.j) return d;
      return d ^ s.buffer[mirror];
    case 3:
      return d ^ s.k;
    case 4: {
      const std::uint8_t old = s.buffer[mirror];
      s.buffer[mirror] = d;
      return old;
    }
    case 5:
      return d ^ s.i;
    case 6:
      return rotate(d, s.k);
    case 7:
      return rotate(d, s.i);
    case 8:
      // Byte arithmetic again: for key bytes 254 and 255 the indexes wrap to
      // the start of the table instead of reading past its end.
      return SwapBits(d, ct[static_cast<std::uint8_t>(s.kb + 1)],
                      ct[static_cast<std::uint8_t>(s.kb + 2)]);
    case 9:
      return SwapBits(d, s.k, s.i);
    case 10:
      return rotate(d, static_cast<std::uint8_t>(s.k + s.i));
    case 11:
      return rotate(d, s.kb >> 4);
    case 12:
      return rotate(d, ct[s.kb]);
    case 13:
      return rotate(d, c >> 5);
    case 14:
      return SwapBits(d, s.kb >> 4, c >> 4);
    default:
      return SwapBits(d, s.kb >> 3, c >> 5);
  }
}

}  // namespace

void EncryptBuffer(const std::uint8_t* key, std::uint8_t* buffer, std::int32_t keyLength,
                   std::int32_t length, std::int32_t steps) {
  if (keyLength <= 0 || length <= 0) return;
  const CodeTableArray& ct = CurrentCodeTable;
  std::int32_t k = 0;
  std::int32_t i = 0;
  std::int32_t j = -1;
  std::uint8_t v = ct[0];
  for (std::int32_t t = 0; t < steps; ++t) {
    const std::uint8_t kb = key[k];
    buffer[i] ^= ct[kb] ^ ct[v];
    if (j < 0) {
      v = ct[1];
    } else {
      const std::uint8_t d =
          StepOperation(StepAt(buffer, length, i, j, k, kb), buffer[i], buffer[j], false);
      buffer[j] = d;
      v = d;
    }
    j = i;
    if (++k == keyLength) k = 0;
    if (++i == length) i = 0;
  }
}

void DecryptBuffer(const std::uint8_t* key, std::uint8_t* buffer, std::int32_t keyLength,
                   std::int32_t length, std::int32_t steps) {
  if (keyLength <= 0 || length <= 0) return;
  const CodeTableArray& ct = CurrentCodeTable;
  for (std::int32_t t = steps - 1; t >= 0; --t) {
    const std::int32_t k = t % keyLength;
    const std::int32_t i = t % length;
    const std::int32_t j = (t + length - 1) % length;
    const std::uint8_t c = buffer[i];
    const std::uint8_t kb = key[k];
    if (t != 0) {
      buffer[j] = StepOperation(StepAt(buffer, length, i, j, k, kb), c, buffer[j], true);
    }
    // The chaining value of step t is what step t - 1 left at its position.
    const std::uint8_t v = t >= 2 ? buffer[(t - 2) % length] : ct[t == 1 ? 1 : 0];
    buffer[i] ^= ct[v] ^ ct[kb];
  }
}

bool CipherRoundTrips(const std::uint8_t* key, const std::uint8_t* buffer, std::int32_t keyLength,
                      std::int32_t length, std::int32_t steps) {
  if (keyLength <= 0 || length <= 0) return true;
  std::vector<std::uint8_t> copy(buffer, buffer + length);
  EncryptBuffer(key, copy.data(), keyLength, length, steps);
  DecryptBuffer(key, copy.data(), keyLength, length, steps);
  return std::equal(copy.begin(), copy.end(), buffer);
}
