// Text as the tools convert it: Windows-1251 (the bytes the engine's font reads) to and from
// the UTF-8 of sources and listings.
#pragma once
#include <cstdint>
#include <string>

namespace torvaio {

// Unicode code points of the Windows-1251 bytes 0x80..0xBF (0 = no character at that byte).
inline constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The code point of one Windows-1251 byte, or -1 where the code page has none (0x98).
inline int32_t cp1251ToUnicode(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  uint16_t u = kCp1251High[b - 0x80];
  return u == 0 ? -1 : u;
}

inline int32_t unicodeToCp1251(uint32_t u) {
  if (u < 0x80) return static_cast<int32_t>(u);
  if (u >= 0x0410 && u <= 0x044F) return static_cast<int32_t>(0xC0 + (u - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kCp1251High[i] == u) return 0x80 + i;
  }
  return -1;
}

// UTF-8 to Windows-1251. On failure returns false and sets `bad` to the offending character.
inline bool utf8ToCp1251(const std::string& in, std::string& out, std::string& bad) {
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<uint8_t>(in[i]);
    uint32_t u;
    size_t len;
    if (c < 0x80) { u = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; len = 3; }
    else { u = c & 0x07; len = 4; }
    if (i + len > in.size()) { bad = in.substr(i); return false; }
    for (size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<uint8_t>(in[i + k]) & 0x3F);
    int32_t b = unicodeToCp1251(u);
    if (b < 0) { bad = in.substr(i, len); return false; }
    out.push_back(static_cast<char>(b));
    i += len;
  }
  return true;
}

inline void appendUtf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

}  // namespace torvaio
