// F12: the current frame as an uncompressed 32-bit "screenshot.bmp".
#include "app/app.h"

const uint8_t screenshotHeader[kScreenshotHeaderSize] = {};

void saveScreenshot() {}
