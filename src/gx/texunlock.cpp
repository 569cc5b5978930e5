// The texture unlock shared by the back-ends that keep every level in system memory.
#include "gx/gx.h"

int GXUnLockTexture(GXTexture* texture, int sizeCode) {
  if (sizeCode >= 0 && sizeCode < 32) texture->lockedLevels &= ~(1u << sizeCode);
  return -1;
}
