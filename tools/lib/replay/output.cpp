// The trace line, the frame files and their encoders for torva-play.
#include "output.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "world/world.h"

namespace torvareplay {

// Turns the engine's live state and its frames into text and bytes, which are returned to the
// caller and not written to a file here. traceLine reads the engine's globals and strings them
// together with field and jsonString. encodeBmp puts the pixels behind the engine's own screenshot
// header. encodePng packs scanlines into an uncompressed zlib stream and wraps it with chunk,
// crc32 and putBe32, so it needs no compression library.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {
// Starts with a comma, so it can only follow an earlier member; name goes in unescaped and must
// need no escaping.
void field(std::string& out, const char* name, int64_t value) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(value);
}
}  // namespace

// Reads the globals as they stand at the call, so it has to be called after the tick has run and
// before the next one.
std::string traceLine(uint32_t tick, const char* level) {
  std::string out = "{\"tick\":" + std::to_string(tick);
  field(out, "posX", playerPose.posX);
  field(out, "posY", playerPose.posY);
  field(out, "angle", playerPose.angle);
  field(out, "health", playerStats.health);
  field(out, "ammo", playerStats.ammo);
  field(out, "score", playerStats.score);
  field(out, "keys", playerStats.keys);
  field(out, "dead", playerStats.dead);
  field(out, "busy", busy);
  field(out, "transitionState", transitionState);
  field(out, "fadeStep", fadeStep);
  field(out, "loadErrorTimer", loadErrorTimer);
  field(out, "active", cutscene.active);
  field(out, "autostartPending", cutscene.autostartPending);
  field(out, "currentTick", cutscene.currentTick);
  field(out, "captionIndex", cutscene.captionIndex);
  field(out, "screenFade", cutscene.screenFade);
  field(out, "minimapVisible", inputState.minimapVisible);
  out += ",\"level\":";
  out += (level == nullptr || level[0] == '\0') ? "null" : jsonString(level);
  out += ",\"entities\":[";
  // Clamped to 0..kMaxEntities so that the loop stays inside the entity arrays whatever the
  // counter holds.
  const int32_t count = entityCount < 0 ? 0 : (entityCount > kMaxEntities ? kMaxEntities : entityCount);
  for (int32_t i = 0; i < count; ++i) {
    const Entity& e = entities[i];
    if (i != 0) out += ',';
    // The values carry no names, so readers depend on this order: x, y, sprite, kind, hit points,
    // AI state, timer.
    out += '[' + std::to_string(e.x) + ',' + std::to_string(e.y) + ',' + std::to_string(e.sprite) +
           ',' + std::to_string(entityRuntime.kind[i]) + ',' +
           std::to_string(entityRuntime.hitPoints[i]) + ',' +
           std::to_string(entityRuntime.aiState[i]) + ',' + std::to_string(entityRuntime.timer[i]) +
           ']';
  }
  out += "]}";
  return out;
}

std::vector<uint8_t> encodeBmp(const uint32_t* frame) {
  std::vector<uint8_t> out(screenshotHeader, screenshotHeader + kScreenshotHeaderSize);
  out.resize(kScreenshotFileSize);
  for (int32_t i = 0; i < kFramePixels; ++i) {
    const uint32_t c = frame[i];
    // Bytes are written one by one, lowest first, whatever the host's byte order: 0x00112233
    // becomes 33 22 11 00. Rows keep the order of the frame.
    uint8_t* p = &out[kScreenshotHeaderSize + 4 * static_cast<uint32_t>(i)];
    p[0] = static_cast<uint8_t>(c);
    p[1] = static_cast<uint8_t>(c >> 8);
    p[2] = static_cast<uint8_t>(c >> 16);
    p[3] = static_cast<uint8_t>(c >> 24);
  }
  return out;
}

namespace {
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static uint32_t table[256];
  // Entry 1 of a finished table is not 0, so a 0 there means the table has yet to be built.
  if (table[1] == 0) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  // Undoes the final complement of an earlier call, so passing that result as crc continues the
  // same checksum.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
  // Highest byte first, as PNG wants its numbers: 320 becomes 00 00 01 40.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  // The length counts the data alone, while the CRC below covers the type and the data. For IEND
  // the length is 0 and the CRC runs over four bytes.
  putBe32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  putBe32(out, crc32(body.data(), body.size()));
}
}  // namespace

std::vector<uint8_t> encodePng(const uint32_t* frame) {
  // Raw scanlines: filter byte 0, then R, G, B.
  std::vector<uint8_t> raw;
  // One filter byte and 320 x 3 colour bytes make 961 a row, 230640 for 240 rows.
  raw.reserve(static_cast<size_t>(kFrameHeight) * (1 + 3 * kFrameWidth));
  for (int32_t y = 0; y < kFrameHeight; ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < kFrameWidth; ++x) {
      const uint32_t c = frame[y * kFrameWidth + x];
      raw.push_back(static_cast<uint8_t>(c >> 16));
      raw.push_back(static_cast<uint8_t>(c >> 8));
      raw.push_back(static_cast<uint8_t>(c));
    }
  }
  // zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
  std::vector<uint8_t> z = {0x78, 0x01};
  // The 230640 bytes of a 320 x 240 frame take four blocks: three of 65535 and one of 34035.
  for (size_t at = 0; at < raw.size();) {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    // The low bit marks the last block; the type bits stay 0, which means stored.
    z.push_back(at + n == raw.size() ? 1 : 0);
    // Deflate wants the length low byte first, then its complement: 34035 (0x84F3) gives F3 84 0C
    // 7B.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  uint32_t a = 1, b = 0;
  // Adler-32 runs over the raw scanlines, not over the block headers added around them.
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  putBe32(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  putBe32(header, kFrameWidth);
  putBe32(header, kFrameHeight);
  header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, filter 0, no interlace
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace torvareplay
