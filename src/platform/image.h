// The image kit: JPEG, GIF and PNG images held in memory, decoded and written as BMP images.
#pragma once

int ImageKitInit();       // 1 when started
void ImageKitShutdown();
