// torva-art: draws sprite images (enemy, health kit, ammunition box, key; the sample campaign
// uses the first three) as 128 x 128 PNG files with a transparent background, for torva-pack.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli.h"
#include "files.h"
#include "png.h"

namespace {

constexpr int N = 128;

struct Rgb {
  int r, g, b;
};

// A sprite canvas; alpha 0 is transparent. Row 0 stays clear: the renderer repeats it below
// the sprite's last row.
struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(N * N * 4, 0);
  void set(int x, int y, Rgb c) {
    if (x < 0 || x >= N || y < 1 || y >= N) return;
    uint8_t* p = &px[(y * N + x) * 4];
    p[0] = uint8_t(std::clamp(c.r, 0, 255));
    p[1] = uint8_t(std::clamp(c.g, 0, 255));
    p[2] = uint8_t(std::clamp(c.b, 0, 255));
    p[3] = 255;
  }
  bool filled(int x, int y) const {
    return x >= 0 && x < N && y >= 0 && y < N && px[(y * N + x) * 4 + 3] != 0;
  }
  // Fills every pixel for which `inside` holds with `shade` (x, y) as colour.
  void fill(const std::function<bool(int, int)>& inside, const std::function<Rgb(int, int)>& shade) {
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x)
        if (inside(x, y)) set(x, y, shade(x, y));
  }
  void rect(int x0, int y0, int x1, int y1, Rgb c) {
    fill([=](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; },
         [=](int, int) { return c; });
  }
  // A dark one-pixel outline around everything drawn so far.
  void outline(Rgb c) {
    std::vector<int> edge;
    for (int y = 1; y < N; ++y)
      for (int x = 0; x < N; ++x)
        if (!filled(x, y) && (filled(x - 1, y) || filled(x + 1, y) || filled(x, y - 1) || filled(x, y + 1)))
          edge.push_back(y * N + x);
    for (int i : edge) set(i % N, i / N, c);
  }
};

bool inEllipse(int x, int y, double cx, double cy, double rx, double ry) {
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// Light from the upper left: brighter towards smaller x and y inside a shape of this centre.
Rgb lit(Rgb c, int x, int y, double cx, double cy, double size) {
  double k = 1.0 + 0.45 * ((cx - x) + 0.6 * (cy - y)) / size;
  return {int(c.r * k), int(c.g * k), int(c.b * k)};
}

Canvas drawEnemy() {
  Canvas c;
  const Rgb skin{150, 40, 30}, dark{80, 18, 14}, belt{50, 40, 30};
  // Legs.
  for (int side : {-1, 1}) {
    double lx = 64 + side * 14;
    c.fill([=](int x, int y) { return y >= 92 && y <= 122 && std::abs(x - lx) <= 8 - (y - 92) / 10; },
           [=](int x, int y) { return lit(dark, x, y, lx, 105, 14); });
    c.fill([=](int x, int y) { return y >= 118 && y <= 125 && x >= lx - 10 && x <= lx + 10; },
           [=](int, int) { return Rgb{40, 30, 25}; });
  }
  // Arms hanging at the sides, claws at the ends.
  for (int side : {-1, 1}) {
    double ax = 64 + side * 34;
    c.fill([=](int x, int y) { return inEllipse(x, y, ax, 74, 8, 24); },
           [=](int x, int y) { return lit(skin, x, y, ax, 70, 16); });
    for (int k = -1; k <= 1; ++k) {
      double tx = ax + k * 4;
      c.fill([=](int x, int y) { return y >= 96 && y <= 104 && std::abs(x - tx) <= (104 - y) / 4; },
             [=](int, int) { return Rgb{230, 220, 200}; });
    }
  }
  // Torso with a lighter chest and a belt.
  c.fill([](int x, int y) { return inEllipse(x, y, 64, 70, 27, 28); },
         [=](int x, int y) { return lit(skin, x, y, 64, 62, 26); });
  c.fill([](int x, int y) { return inEllipse(x, y, 64, 66, 14, 14); },
         [=](int x, int y) { return lit(Rgb{190, 80, 55}, x, y, 64, 62, 16); });
  c.rect(40, 88, 88, 93, belt);
  c.rect(60, 87, 68, 94, Rgb{200, 170, 60});
  // Head with horns and glowing eyes.
  for (int side : {-1, 1}) {
    c.fill([=](int x, int y) {
      int dx = (x - 64) * side;
      return y >= 10 && y <= 34 && dx >= 10 + (y - 10) / 3 && dx <= 16 + (y - 10) / 2 && dx - 10 <= (y - 10);
    }, [](int x, int y) { return lit(Rgb{225, 210, 170}, x, y, 64, 10, 20); });
  }
  c.fill([](int x, int y) { return inEllipse(x, y, 64, 34, 15, 15); },
         [=](int x, int y) { return lit(skin, x, y, 60, 28, 14); });
  for (int side : {-1, 1}) {
    double ex = 64 + side * 6;
    c.fill([=](int x, int y) { return inEllipse(x, y, ex, 32, 3.5, 2.5); },
           [](int, int) { return Rgb{255, 235, 60}; });
  }
  c.rect(57, 40, 71, 42, Rgb{40, 10, 10});
  for (int k = 0; k < 4; ++k) c.rect(58 + k * 4, 40, 59 + k * 4, 41, Rgb{240, 240, 230});
  c.outline(Rgb{30, 8, 6});
  return c;
}

Canvas drawHealthKit() {
  Canvas c;
  const Rgb white{236, 236, 232}, red{210, 30, 30};
  c.rect(54, 72, 73, 77, Rgb{90, 90, 95});   // the handle
  c.rect(58, 74, 69, 79, Rgb{0, 0, 0});
  c.fill([](int x, int y) { return x >= 26 && x <= 101 && y >= 78 && y <= 125; },
         [=](int x, int y) { return lit(white, x, y, 64, 100, 90); });
  c.rect(26, 78, 101, 81, Rgb{200, 200, 196});
  c.rect(57, 86, 70, 119, red);
  c.rect(47, 96, 80, 109, red);
  c.outline(Rgb{60, 60, 64});
  // The handle's hole shows the background again.
  for (int y = 75; y <= 77; ++y)
    for (int x = 58; x <= 69; ++x) c.px[(y * N + x) * 4 + 3] = 0;
  return c;
}

Canvas drawAmmoBox() {
  Canvas c;
  const Rgb olive{96, 108, 52}, brass{214, 170, 64};
  // Cartridges standing in the open box.
  for (int k = 0; k < 7; ++k) {
    int bx = 34 + k * 10;
    c.fill([=](int x, int y) { return x >= bx && x <= bx + 6 && y >= 74 && y <= 92; },
           [=](int x, int y) { return lit(brass, x, y, bx + 3, 80, 6); });
    c.fill([=](int x, int y) { return inEllipse(x, y, bx + 3, 74, 3.5, 5) && y < 74; },
           [](int x, int y) { return lit(Rgb{170, 100, 50}, x, y, 0, 70, 80); });
  }
  c.fill([](int x, int y) { return x >= 22 && x <= 105 && y >= 88 && y <= 125; },
         [=](int x, int y) { return lit(olive, x, y, 64, 106, 90); });
  c.rect(22, 88, 105, 91, Rgb{70, 80, 36});
  c.rect(22, 104, 105, 109, Rgb{210, 190, 60});   // a stencilled band
  for (int k = 0; k < 4; ++k) c.rect(30 + k * 20, 104, 38 + k * 20, 109, Rgb{40, 40, 30});
  c.outline(Rgb{30, 34, 16});
  return c;
}

Canvas drawKey() {
  Canvas c;
  const Rgb gold{232, 186, 48};
  // Bow (a ring), shank and bit.
  c.fill([](int x, int y) { return inEllipse(x, y, 64, 68, 15, 15) && !inEllipse(x, y, 64, 68, 7, 7); },
         [=](int x, int y) { return lit(gold, x, y, 64, 68, 15); });
  c.fill([](int x, int y) { return x >= 60 && x <= 68 && y >= 82 && y <= 122; },
         [=](int x, int y) { return lit(gold, x, y, 64, 100, 10); });
  c.rect(69, 106, 80, 110, gold);
  c.rect(69, 115, 77, 119, gold);
  c.rect(61, 84, 62, 120, Rgb{255, 240, 150});
  // Solid shapes only, and no glow behind them: a screen of single dots becomes a coarse
  // checkerboard once the key is close; a dark rim sets it off the floor instead.
  c.outline(Rgb{70, 46, 8});
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torva-art: writes enemy.png, health.png, ammo.png and key.png (128 x 128)"};
  torvacli::setUp(app, "torva-art", TORVA_VERSION);
  std::string outDir;
  app.add_option("OUTDIR", outDir, "folder to write the images into")->required();
  if (const int code = torvacli::parse(app, argc, argv); code >= 0) return code;
  std::error_code ec;
  std::filesystem::create_directories(torvaio::toPath(outDir), ec);
  struct Out {
    const char* name;
    Canvas (*draw)();
  } outs[] = {{"enemy.png", drawEnemy}, {"health.png", drawHealthKit}, {"ammo.png", drawAmmoBox}, {"key.png", drawKey}};
  std::vector<torvaio::OutputFile> files;
  for (const Out& o : outs) {
    Canvas c = o.draw();
    std::vector<uint8_t> png = torvaio::encodePng(c.px.data(), N, N, 4);
    std::string path = torvaio::joinPath(outDir, o.name);
    if (png.empty()) {
      std::fprintf(stderr, "%s: cannot encode\n", path.c_str());
      return 1;
    }
    files.push_back({path, std::move(png)});
  }
  std::string err = torvaio::writeFilesAtomic(files);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  return 0;
}
