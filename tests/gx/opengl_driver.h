// Keeps Mesa's EGL and software-rasteriser modules mapped for the whole test run. SDL lets
// them go whenever its last OpenGL window closes, and what they allocated for themselves
// would then show up in the leak checker as leaks of unknown modules.
#pragma once

#include <dlfcn.h>

#include <string>

namespace gltest {

inline void PinMesaDriver() {
  static bool pinned = false;
  if (pinned) return;
  pinned = true;
  void* egl = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
  if (!egl) return;
  Dl_info info{};
  if (!dladdr(dlsym(egl, "__egl_Main"), &info) || !info.dli_fname) return;
  std::string dir = info.dli_fname;
  dir.resize(dir.rfind('/') + 1);
  dlopen((dir + "dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace gltest
